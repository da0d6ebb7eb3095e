// Temporary bodies so dependants link while the implementations land.
#include "platform/graphics/GaussianBlur.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Resample.h"
#include "platform/graphics/SoftDisc.h"

#include <cmath>
#include <fstream>

namespace quorbel::graphics {

// Maps each DecodeError to a fixed message. The switch lists every enumerator, so the final return
// is reached only for a value outside them, such as one produced by a cast.
std::string_view describe(DecodeError error) {
    switch (error) {
    case DecodeError::none:
        return "no error";
    case DecodeError::empty:
        return "no image data";
    case DecodeError::unknownFormat:
        return "not a PNG or JPEG image";
    case DecodeError::truncated:
        return "image data is truncated";
    case DecodeError::corrupt:
        return "image data is corrupt";
    case DecodeError::zeroSize:
        return "image has a zero width or height";
    case DecodeError::tooLarge:
        return "image is larger than 16384 pixels on a side";
    case DecodeError::unreadableFile:
        return "image file could not be read";
    }
    return "unknown error";
}
// Recognises no format: every input yields nullopt.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t>) {
    return std::nullopt;
}
// Each decoder reports corrupt with a null image for any input, an empty span included.
DecodeResult decodePNG(std::span<const std::uint8_t>) {
    return {nullptr, DecodeError::corrupt};
}
DecodeResult decodeJPEG(std::span<const std::uint8_t>) {
    return {nullptr, DecodeError::corrupt};
}
DecodeResult decodeImage(std::span<const std::uint8_t>) {
    return {nullptr, DecodeError::corrupt};
}
// Reports unreadableFile for every path, whether or not the file exists.
DecodeResult decodeImageFile(const std::filesystem::path&) {
    return {nullptr, DecodeError::unreadableFile};
}
// Both convenience loaders give nullptr for any data or path.
std::shared_ptr<const Image> imageWithData(std::span<const std::uint8_t>) {
    return nullptr;
}
std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path&) {
    return nullptr;
}
// Both encoders give nullopt for every image and option set.
std::optional<std::vector<std::uint8_t>> encodePNG(const Image&, const PngEncodeOptions&) {
    return std::nullopt;
}
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image&, double) {
    return std::nullopt;
}

// Hands back the same shared pointer, null included, so the result shares the caller's image
// instead of copying it.
std::shared_ptr<const Image> fixedOrientation(const std::shared_ptr<const Image>& image) {
    return image;
}
// This and the transforms below return nullptr for any arguments, so callers always take their
// null-result path.
std::shared_ptr<const Image> rotatedQuarterTurns(const Image&, int, bool) {
    return nullptr;
}
std::shared_ptr<const Image> flippedHorizontally(const Image&) {
    return nullptr;
}
std::shared_ptr<const Image> flippedVertically(const Image&) {
    return nullptr;
}
std::shared_ptr<const Image> cropped(const Image&, PixelRect) {
    return nullptr;
}
std::shared_ptr<const Image> scaledToSize(const Image&, int, int, Interpolation) {
    return nullptr;
}
std::shared_ptr<const Image> scaledToFit(const Image&, int, int, Interpolation) {
    return nullptr;
}
std::shared_ptr<const Image> drawImage(const Image&, int, int, const AffineTransform&, Interpolation, bool) {
    return nullptr;
}
std::shared_ptr<const Image> drawImageInRect(const Image&, int, int, Rect, Interpolation, bool) {
    return nullptr;
}

// Reports failure for every buffer pair and never writes to the destination.
bool lanczosScale(ConstPixelBuffer, PixelBuffer) {
    return false;
}
std::shared_ptr<const Image> lanczosScaled(const Image&, int, int) {
    return nullptr;
}

// The reach is three sigma rounded up: sigma 1.2 gives ceil(3.6) = 4, and sigma 2 gives 6. Zero,
// negative and NaN sigma give 0 because the comparison fails.
int gaussianReach(double sigma) {
    return sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0;
}
// Returns the input placement unchanged, image and origin alike, whatever the sigma.
PlacedImage gaussianBlurred(const PlacedImage& input, double) {
    return input;
}
std::shared_ptr<const Image> gaussianBlurredInPlace(const Image&, double) {
    return nullptr;
}
std::shared_ptr<const Image> filledDisc(int, std::uint8_t) {
    return nullptr;
}
// The image and origin pass through without being multiplied by the scale.
PlacedImage lanczosScaledPlaced(const PlacedImage& input, double) {
    return input;
}
std::shared_ptr<const Image> renderRegion(const PlacedImage&, int, int, int, int) {
    return nullptr;
}
// Gives nullptr for every side, feather and extent.
std::shared_ptr<const Image> softDisc(int, std::uint8_t, float, SoftDiscExtent) {
    return nullptr;
}

} // namespace quorbel::graphics
