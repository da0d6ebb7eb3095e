/*
 * Checks untrusted image bytes before decoding them. The byte count is limited, and the width and
 * height are read straight from the PNG IHDR chunk or a JPEG start-of-frame segment and bounded in
 * pixels. Only then are the bytes given to the graphics decoder. For a cover size, decoding is
 * asked for a smaller image and the result is scaled with Lanczos to just cover the target.
 */
#include "platform/net/ImageDecoding.h"

#include "platform/graphics/CoverDecode.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Resample.h"

#include <algorithm>

namespace quorbel::net {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t bigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::optional<DeclaredSize> pngSize(std::span<const std::uint8_t> bytes) {
    // Signature (8), IHDR length (4) and type (4), then width and height.
    if (bytes.size() < 24 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
        return std::nullopt;
    return DeclaredSize{bigEndian32(&bytes[16]), bigEndian32(&bytes[20])};
}

bool isStartOfFrame(std::uint8_t marker) {
    // Start-of-frame markers take the range 0xC0 to 0xCF, less the three markers in that range
    // that carry no frame header.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<DeclaredSize> jpegSize(std::span<const std::uint8_t> bytes) {
    // Starts after the 2-byte start-of-image marker and walks segment by segment; each length
    // counts its own 2 bytes but not the marker.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only the 2 marker bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian16(&bytes[at + 2]);
        if (length < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            // The frame header holds a precision byte, then the height at +5 and the width at +7,
            // so 9 bytes from `at` must exist.
            return DeclaredSize{bigEndian16(&bytes[at + 7]), bigEndian16(&bytes[at + 5])};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<DeclaredSize> declaredImageSize(std::span<const std::uint8_t> bytes) {
    // Unrecognised bytes are tried as PNG, where the IHDR check then rejects them.
    switch (graphics::sniffImageFormat(bytes).value_or(graphics::ImageFormat::png)) {
    case graphics::ImageFormat::png:
        return pngSize(bytes);
    case graphics::ImageFormat::jpeg:
        return jpegSize(bytes);
    }
    return std::nullopt;
}

namespace {

bool withinLimits(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    if (bytes.empty() || static_cast<std::int64_t>(bytes.size()) > limits.maximumBytes)
        return false;
    const auto size = declaredImageSize(bytes);
    // A zero side counts as no image.
    return size && size->width > 0 && size->height > 0 && size->width * size->height <= limits.maximumPixels;
}

} // namespace

std::shared_ptr<const graphics::Image> decodeImage(std::span<const std::uint8_t> bytes,
                                                   const ImageLimits& limits) {
    if (!withinLimits(bytes, limits))
        return nullptr;
    return graphics::imageWithData(bytes);
}

std::shared_ptr<const graphics::Image> decodeImage(std::span<const std::uint8_t> bytes,
                                                   const ImageLimits& limits, PixelSize cover) {
    if (cover.width <= 0 || cover.height <= 0)
        return decodeImage(bytes, limits);
    if (!withinLimits(bytes, limits))
        return nullptr;
    graphics::DecodeOptions options;
    // The longer side of the cover is the least the decoder may shrink the picture to.
    options.minimumSide = std::max(cover.width, cover.height);
    auto image = graphics::imageWithData(bytes, options);
    if (!image)
        return nullptr;
    const auto size = graphics::sizeJustCovering(*image, cover.width, cover.height);
    // With no size to scale to, the decoded image is returned as it is; a failed scale gives no
    // image.
    if (!size)
        return image;
    auto scaled = graphics::lanczosScaled(*image, size->first, size->second);
    return scaled ? scaled->withOrientation(image->orientation()) : nullptr;
}

} // namespace quorbel::net
