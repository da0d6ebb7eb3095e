/*
 * Builds the soft round brush bitmaps as premultiplied RGBA images. filledDisc antialiases the
 * disc edge by counting sub-pixel samples. The disc is then blurred, and lanczosScaledPlaced
 * resamples the blurred disc together with its placement on the plane. renderRegion copies a
 * placed image into a fixed rectangle of that plane. softDisc chains these in that order and falls
 * back to the sharp disc whenever the blur or the rescale yields no image.
 */
#include "platform/graphics/SoftDisc.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Resample.h"

#include <algorithm>
#include <cmath>

namespace quorbel::graphics {

namespace {
constexpr int coverageSamples = 4; // per axis, for the disc's antialiased edge
}

// Sides outside 1...Image::maxSide give nullptr. The buffer size is computed in size_t so
// side·side·4 cannot overflow int.
std::shared_ptr<const Image> filledDisc(int side, std::uint8_t grey) {
    if (side < 1 || side > Image::maxSide)
        return nullptr;
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(side) * side, 0);
    // The circle is centred at (radius, radius), so it touches all four edges of the square.
    const double radius = side / 2.0;
    const double radiusSquared = radius * radius;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int inside = 0;
            for (int sy = 0; sy < coverageSamples; ++sy) {
                // Sample centres sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis, which
                // gives 16 samples per pixel.
                const double dy = y + (sy + 0.5) / coverageSamples - radius;
                for (int sx = 0; sx < coverageSamples; ++sx) {
                    const double dx = x + (sx + 0.5) / coverageSamples - radius;
                    inside += dx * dx + dy * dy <= radiusSquared;
                }
            }
            if (inside == 0)
                continue;
            // Alpha is the inside fraction of 255, rounded to nearest: 8 of 16 samples give (2040
            // + 8) / 16 = 128, and all 16 give 255.
            const unsigned alpha =
                (255u * inside + coverageSamples * coverageSamples / 2) / (coverageSamples * coverageSamples);
            std::uint8_t* p = pixels.data() + 4 * (static_cast<std::size_t>(y) * side + x);
            // The colour is premultiplied by alpha and rounded: grey 200 at alpha 128 gives (25600
            // + 127) / 255 = 100. Because grey ≤ 255, colour never exceeds alpha.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((grey * alpha + 127) / 255);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return Image::adopt(side, side, std::move(pixels));
}

PlacedImage lanczosScaledPlaced(const PlacedImage& input, double scale) {
    // The test !(scale > 0) also rejects NaN. Failures keep the unscaled origin.
    if (!input.image || !(scale > 0) || !std::isfinite(scale))
        return {nullptr, input.originX, input.originY};
    // Sizes are rounded to nearest with a minimum of 1, and computed as long long so a large
    // product is range-checked below before any cast to int.
    const long long width = std::max(1ll, std::llround(input.image->width() * scale));
    const long long height = std::max(1ll, std::llround(input.image->height() * scale));
    // The origin scales about the plane's origin and lround rounds halves away from zero: origin
    // -3 at scale 0.5 becomes -2.
    const int originX = static_cast<int>(std::lround(input.originX * scale));
    const int originY = static_cast<int>(std::lround(input.originY * scale));
    if (width > Image::maxSide || height > Image::maxSide)
        return {nullptr, originX, originY};
    return {lanczosScaled(*input.image, static_cast<int>(width), static_cast<int>(height)), originX, originY};
}

// A plane point (x + column, y + row) maps to image pixel (point − origin). Output pixels that
// fall outside the image stay zero, which is transparent. A null image therefore yields a fully
// transparent bitmap.
std::shared_ptr<const Image> renderRegion(const PlacedImage& input, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || width > Image::maxSide || height > Image::maxSide)
        return nullptr;
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) * height, 0);
    if (input.image) {
        const Image& image = *input.image;
        for (int row = 0; row < height; ++row) {
            // The arithmetic is done in long long so that x + row − origin cannot overflow int.
            const long long sourceY = static_cast<long long>(y) + row - input.originY;
            if (sourceY < 0 || sourceY >= image.height())
                continue;
            for (int column = 0; column < width; ++column) {
                const long long sourceX = static_cast<long long>(x) + column - input.originX;
                if (sourceX < 0 || sourceX >= image.width())
                    continue;
                // Source rows are addressed by bytesPerRow, so any padding in the image rows is
                // skipped.
                std::copy_n(image.pixels().data() + image.bytesPerRow() * sourceY + 4 * sourceX, 4,
                            pixels.data() + 4 * (static_cast<std::size_t>(row) * width + column));
            }
        }
    }
    return Image::adopt(width, height, std::move(pixels));
}

std::shared_ptr<const Image> softDisc(int side, std::uint8_t grey, float feather, SoftDiscExtent extent) {
    auto disc = filledDisc(side, grey);
    if (!disc)
        return nullptr;
    // The blur sigma is feather·side/2. For example, side 20 with feather 0.3 gives sigma 3.
    const float radius = feather * static_cast<float>(side) * 0.5f;
    const PlacedImage blurred = gaussianBlurred({disc, 0, 0}, radius);
    if (!blurred.image)
        return disc;
    // Scaling by side over (blurred width + origin x) maps that span back to side pixels. For
    // example, blurred width 44 with origin −12 gives 20/32 = 0.625.
    const double factor = static_cast<double>(side) / (blurred.image->width() + blurred.originX);
    const PlacedImage scaled = lanczosScaledPlaced(blurred, factor);
    if (!scaled.image)
        return disc;
    if (extent == SoftDiscExtent::scaled)
        return scaled.image;
    // Filter chains measure y upwards, so "towards the origin" is the lower-left corner of the bitmap.
    auto region = renderRegion(scaled, blurred.originX, blurred.originY, blurred.image->width(),
                               blurred.image->height());
    // The scaled disc is cut out over the blurred extent and then flipped, so the disc ends up
    // where a y-up chain places it.
    return region ? flippedVertically(*region) : disc;
}

} // namespace quorbel::graphics
