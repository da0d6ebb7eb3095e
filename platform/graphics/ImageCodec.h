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
    tooManyPixels,  // width x height is above the caller's DecodeOptions::maxPixels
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

// Images that come from outside the app (downloads, files dropped on the window) are held to this many
// pixels: 2^26 (64 megapixels, 256 MiB decoded). Photos from the library are larger still (phone cameras
// take 50 to 200 megapixels): they are reduced while decoded to fit (DecodeOptions::fitted). Our own files
// (project layers, bundled assets) are decoded up to Image::maxSide.
inline constexpr std::uint64_t outsideImageMaxPixels = std::uint64_t{1} << 26;
// Interlaced PNGs cannot be reduced row by row; one being reduced is read whole up to this many pixels.
inline constexpr std::uint64_t reducedInterlacedMaxPixels = std::uint64_t{1} << 22;

struct DecodeOptions {
    std::uint64_t maxPixels = static_cast<std::uint64_t>(Image::maxSide) * Image::maxSide;
    // When positive, a picture whose shorter side is at least twice this is reduced while it is decoded,
    // by a whole factor that leaves its shorter side no shorter than this, so only the reduced pixels are
    // ever held (previews of large pictures). JPEG is reduced by 1/2, 1/4 or 1/8; PNG by averaging blocks.
    // An interlaced PNG must be read whole: it is refused (tooManyPixels) above reducedInterlacedMaxPixels.
    int minimumSide = 0;
    // When set, a picture that declares more than maxPixels is reduced while it is decoded instead of being
    // refused: by the smallest of 1/2, 1/4, 1/8 (JPEG) or whole factor (PNG) that brings it within
    // maxPixels, so its full size is never held. Sides above Image::maxSide are still refused (tooLarge), as
    // is an interlaced PNG above maxPixels (tooManyPixels): it cannot be reduced row by row.
    bool reduceToFit = false;

    static DecodeOptions outside() { return {outsideImageMaxPixels}; }
    // Outside pictures reduced to fit within outsideImageMaxPixels (photos from the library).
    static DecodeOptions fitted() {
        DecodeOptions options = outside();
        options.reduceToFit = true;
        return options;
    }
};

// PNG: any bit depth and colour type, converted to RGBA8 premultiplied; an EXIF chunk's orientation is
// taken as the image's orientation. JPEG: grey, YCbCr, RGB and CMYK; the orientation comes from the
// EXIF APP1 segment. The declared size is checked against Image::maxSide, options.maxPixels and what the
// data can hold before any pixel memory is reserved, and a decode stops at the first sign of damage.
DecodeResult decodePNG(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});
DecodeResult decodeJPEG(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});
DecodeResult decodeImage(std::span<const std::uint8_t> bytes,
                         const DecodeOptions& options = {}); // by signature
DecodeResult decodeImageFile(const std::filesystem::path& path, const DecodeOptions& options = {});

// UIImage(data:) / UIImage(contentsOfFile:): nullptr for anything that is not a readable image. Bytes and
// files from outside the app pass DecodeOptions::outside().
std::shared_ptr<const Image> imageWithData(std::span<const std::uint8_t> bytes,
                                           const DecodeOptions& options = {});
std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path& path,
                                                     const DecodeOptions& options = {});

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
