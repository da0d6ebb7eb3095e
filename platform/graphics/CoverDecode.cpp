/*
 * Decodes an image file reduced toward a cover size, then scales the decoded picture down until it
 * just covers that size. sizeJustCovering chooses the target pixel size, and scaledToSize produces
 * it.
 */
#include "platform/graphics/CoverDecode.h"

#include "platform/graphics/ImageTransform.h"

#include <algorithm>
#include <cmath>

namespace quorbel::graphics {

std::optional<std::pair<int, int>> sizeJustCovering(const Image& image, double coverWidth,
                                                    double coverHeight) {
    const auto shown = image.size();
    // The larger ratio makes both shown sides reach the cover. For a 4000x3000 picture and a
    // 300x300 cover, the ratios are 0.075 and 0.1, so the factor is 0.1 and the size becomes
    // 400x300.
    const double factor = std::max(coverWidth / shown.width, coverHeight / shown.height);
    // A factor of at least 1 means scaling would enlarge the picture, so no size is returned.
    if (factor >= 1)
        return std::nullopt;
    const auto side = [factor](int pixels) {
        return std::max(1, static_cast<int>(std::ceil(pixels * factor)));
    };
    return std::pair{side(image.width()), side(image.height())};
}

DecodeResult decodeImageFileToCover(const std::filesystem::path& path, int coverWidth, int coverHeight,
                                    DecodeOptions options) {
    // A zero or negative side means no cover, so the file is decoded with the caller's options
    // unchanged.
    if (coverWidth <= 0 || coverHeight <= 0)
        return decodeImageFile(path, options);
    // Whichever way the picture turns, its shorter side must cover the longer side of the cover.
    options.minimumSide = std::max(coverWidth, coverHeight);
    auto decoded = decodeImageFile(path, options);
    if (!decoded)
        return decoded;
    const auto& image = *decoded.image;
    const auto size = sizeJustCovering(image, coverWidth, coverHeight);
    if (!size)
        return decoded;
    auto scaled = scaledToSize(image, size->first, size->second);
    // A failed scale is reported as corrupt, with no image.
    if (!scaled)
        return {nullptr, DecodeError::corrupt};
    // Scaling produces pixels only, so the source's orientation tag is put back on the result.
    return {scaled->withOrientation(image.orientation()), DecodeError::none};
}

} // namespace quorbel::graphics
