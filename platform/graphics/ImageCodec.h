#pragma once

#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorbel::graphics {

enum class DecodeError {
    none,
    empty,          // no bytes
    unknownFormat,  // neither PNG nor JPEG
    truncated,      // the data ends before the image does
    corrupt,        // the codec rejected the data
    zeroSize,       // the header declares a zero width or height
    tooLarge,       // a side is above Image::maxSide
    unreadableFile, // the file could not be read
};

std::string_view describe(DecodeError error);

// An image, or why there is none.
struct DecodeResult {
    std::shared_ptr<const Image> image;
    DecodeError error = DecodeError::none;

    explicit operator bool() const { return image != nullptr; }
};

enum class ImageFormat { png, jpeg };
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes);

// PNG: any bit depth and colour type, converted to RGBA8 premultiplied; an EXIF chunk's orientation is
// taken as the image's orientation. JPEG: grey, YCbCr, RGB and CMYK; the orientation comes from the
// EXIF APP1 segment. Sizes are checked from the header before any pixel memory is reserved.
DecodeResult decodePNG(std::span<const std::uint8_t> bytes);
DecodeResult decodeJPEG(std::span<const std::uint8_t> bytes);
DecodeResult decodeImage(std::span<const std::uint8_t> bytes); // by signature
DecodeResult decodeImageFile(const std::filesystem::path& path);

// UIImage(data:) / UIImage(contentsOfFile:): nullptr for anything that is not a readable image.
std::shared_ptr<const Image> imageWithData(std::span<const std::uint8_t> bytes);
std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path& path);

struct PngEncodeOptions {
    int compressionLevel = 6; // zlib 0...9
    // libpng filter choice; `automatic` lets libpng try all filters per row (its default).
    enum class Filter { automatic, none, sub, up, average, paeth } filter = Filter::automatic;
    static PngEncodeOptions fast() { return {2, Filter::up}; }
};

// The pixels as PNG. A non-up image is written upright (its orientation applied), so the file shows
// what the image shows. Opaque images are written as RGB, others as straight-alpha RGBA.
std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image, const PngEncodeOptions& options = {});

// The pixels as baseline JPEG, quality 0...1 (clamped; 1 is the best; from 0.9 up colour is not
// subsampled). Alpha is dropped (colour stays
// premultiplied, i.e. composited over black). A non-up image keeps its pixels and gets an EXIF APP1
// segment with its Orientation tag, so it decodes to the same image.
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality);

// Convenience spellings of the two encoders.
inline std::optional<std::vector<std::uint8_t>> pngData(const Image& image) {
    return encodePNG(image);
}
inline std::optional<std::vector<std::uint8_t>> jpegData(const Image& image, double quality) {
    return encodeJPEG(image, quality);
}

} // namespace quorbel::graphics
