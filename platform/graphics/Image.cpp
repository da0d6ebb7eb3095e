/*
 * Builds and reads immutable premultiplied RGBA8 bitmaps. create copies caller rows of any stride
 * and alpha format into packed premultiplied rows, then hands them to adopt, which checks the
 * exact byte count and wraps the vector in a shared const buffer. withOrientation and withScale
 * make new Image objects over that same buffer, so only the tags differ. The readers pixel,
 * isOpaque and straightAlphaPixels rely on the buffer holding exactly 4·width·height bytes.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/Premultiply.h"

#include <algorithm>
#include <cstring>

namespace quorbel::graphics {

namespace {
bool validSide(int side) {
    return side > 0 && side <= Image::maxSide;
}
} // namespace

// A scale that is not positive, NaN included, becomes 1, so size() never divides by zero;
// withScale goes through here too.
Image::Image(int width, int height, std::shared_ptr<const std::vector<std::uint8_t>> pixels, double scale,
             ImageOrientation orientation)
    : width_(width), height_(height), pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1.0),
      orientation_(orientation) {}

std::shared_ptr<const Image> Image::create(int width, int height, std::span<const std::uint8_t> bytes,
                                           std::size_t rowBytes, AlphaFormat format, double scale,
                                           ImageOrientation orientation) {
    if (!validSide(width) || !validSide(height))
        return nullptr;
    const std::size_t packed = 4 * static_cast<std::size_t>(width);
    if (rowBytes == 0)
        rowBytes = packed;
    // With more than one row, rowBytes must fit within the bytes, which also keeps the product
    // below from overflowing; a single row needs only its packed pixels, so a larger rowBytes is
    // accepted there. Example: width 3, rowBytes 16, height 2 gives packed 12 and needs 16·1 + 12
    // = 28 bytes.
    if (rowBytes < packed || (height > 1 && rowBytes > bytes.size()))
        return nullptr;
    // The last row needs only its pixels, not its padding.
    if (bytes.size() < rowBytes * static_cast<std::size_t>(height - 1) + packed)
        return nullptr;
    std::vector<std::uint8_t> pixels(packed * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bytes.data() + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* dst = pixels.data() + packed * static_cast<std::size_t>(y);
        switch (format) {
        case AlphaFormat::premultipliedLast:
            std::memcpy(dst, src, packed);
            break;
        case AlphaFormat::straightLast:
            std::memcpy(dst, src, packed);
            premultiplyInPlace({dst, packed});
            break;
        case AlphaFormat::noneSkipLast:
            for (std::size_t i = 0; i < packed; i += 4) {
                dst[i] = src[i];
                dst[i + 1] = src[i + 1];
                dst[i + 2] = src[i + 2];
                // The skipped byte becomes 255, so the stored pixel is opaque and already valid
                // premultiplied data.
                dst[i + 3] = 255;
            }
            break;
        }
    }
    return adopt(width, height, std::move(pixels), scale, orientation);
}

std::shared_ptr<const Image> Image::adopt(int width, int height, std::vector<std::uint8_t>&& pixels,
                                          double scale, ImageOrientation orientation) {
    if (!validSide(width) || !validSide(height))
        return nullptr;
    if (pixels.size() != 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return nullptr;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    // Plain new, since the constructor is private.
    return std::shared_ptr<const Image>(new Image(width, height, std::move(shared), scale, orientation));
}

std::shared_ptr<const Image> Image::filled(int width, int height, Rgba8 colour) {
    if (!validSide(width) || !validSide(height))
        return nullptr;
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = colour.a;
    }
    return adopt(width, height, std::move(pixels));
}

Size Image::size() const {
    const double w = width_ / scale_;
    const double h = height_ / scale_;
    // Example: 200×100 stored pixels at scale 2 tagged right give 100×50 points, swapped to
    // 50×100.
    return swapsWidthAndHeight(orientation_) ? Size{h, w} : Size{w, h};
}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const std::uint8_t* p = pixels_->data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool Image::isOpaque() const {
    const auto& p = *pixels_;
    for (std::size_t i = 3; i < p.size(); i += 4) {
        if (p[i] != 255)
            return false;
    }
    return true;
}

std::vector<std::uint8_t> Image::straightAlphaPixels() const {
    std::vector<std::uint8_t> out(*pixels_);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        if (a == 255)
            continue;
        // Zero alpha carries no colour to recover, so colour is zeroed rather than divided by
        // zero.
        if (a == 0) {
            out[i] = out[i + 1] = out[i + 2] = 0;
            continue;
        }
        // Rounded division undoes premultiplication: colour 64 at alpha 128 gives (64·255 +
        // 64)/128 = 128. The clamp caps colour bytes that exceed their alpha.
        for (std::size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>(std::min(255u, (out[i + c] * 255u + a / 2) / a));
    }
    return out;
}

std::shared_ptr<const Image> Image::withOrientation(ImageOrientation orientation) const {
    return std::shared_ptr<const Image>(new Image(width_, height_, pixels_, scale_, orientation));
}

std::shared_ptr<const Image> Image::withScale(double scale) const {
    return std::shared_ptr<const Image>(new Image(width_, height_, pixels_, scale, orientation_));
}

} // namespace quorbel::graphics
