#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/ImageOrientation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorbel::graphics {

// One RGBA pixel, 8 bits per channel, premultiplied alpha.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// How the caller's bytes carry alpha when an image is made from them.
enum class AlphaFormat {
    premultipliedLast, // R, G, B, A with colour already multiplied by alpha
    straightLast,      // R, G, B, A with colour not multiplied by alpha
    noneSkipLast,      // R, G, B, X: opaque; the fourth byte is ignored and stored as 255
};

// An immutable bitmap: RGBA8, premultiplied alpha, rows top to bottom, 4·width bytes per row, no
// padding. `scale` is pixels per point; `orientation` says how the stored pixels turn upright
// (it is a tag: the pixels are not moved). Share it as std::shared_ptr<const Image>; it may be read
// from any thread.
class Image {
public:
    // Largest side accepted anywhere in the graphics layer (decoders refuse larger images).
    static constexpr int maxSide = 16384;

    // Nullptr when a side is not positive or above maxSide, when `bytes` is shorter than
    // rowBytes·height, or when rowBytes < 4·width. `rowBytes` 0 means 4·width.
    static std::shared_ptr<const Image> create(int width, int height, std::span<const std::uint8_t> bytes,
                                               std::size_t rowBytes = 0,
                                               AlphaFormat format = AlphaFormat::premultipliedLast,
                                               double scale = 1.0,
                                               ImageOrientation orientation = ImageOrientation::up);
    // Takes the pixels without copying; they must be exactly 4·width·height premultiplied bytes.
    static std::shared_ptr<const Image> adopt(int width, int height, std::vector<std::uint8_t>&& pixels,
                                              double scale = 1.0,
                                              ImageOrientation orientation = ImageOrientation::up);
    // Every pixel the same colour (premultiplied).
    static std::shared_ptr<const Image> filled(int width, int height, Rgba8 colour);

    int width() const { return width_; }   // stored pixels, orientation not applied
    int height() const { return height_; } // stored pixels, orientation not applied
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    // Size in points, turned by the orientation: left/right orientations swap width and height.
    Size size() const;

    std::size_t bytesPerRow() const { return 4 * static_cast<std::size_t>(width_); }
    std::span<const std::uint8_t> pixels() const { return {pixels_->data(), pixels_->size()}; }
    Rgba8 pixel(int x, int y) const;
    // True when every alpha byte is 255.
    bool isOpaque() const;
    // The pixels with colour divided by alpha (rounded), as PNG and most file formats store them.
    std::vector<std::uint8_t> straightAlphaPixels() const;

    // The same pixels (shared, not copied) with another tag.
    std::shared_ptr<const Image> withOrientation(ImageOrientation orientation) const;
    std::shared_ptr<const Image> withScale(double scale) const;

private:
    Image(int width, int height, std::shared_ptr<const std::vector<std::uint8_t>> pixels, double scale,
          ImageOrientation orientation);

    int width_;
    int height_;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
    double scale_;
    ImageOrientation orientation_;
};

using ImageRef = std::shared_ptr<const Image>;

} // namespace quorbel::graphics
