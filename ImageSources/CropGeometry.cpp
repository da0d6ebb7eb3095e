/*
 * Turns crop entries and drag results into window insets, and a final window into output pixels
 * and a bitmap. insetsForAspect places the window when an entry is picked, scaledInsets follows
 * the image view's resizes, keepWindowInside and clampFlaggedEdges correct drags, and output then
 * render produce what Done delivers.
 */
#include "ImageSources/CropGeometry.h"

#include "platform/graphics/ImageTransform.h"

#include <algorithm>
#include <cmath>

using namespace quorbel;

namespace CropGeometry {

std::optional<double> entryAspect(std::optional<ui::Size> size, std::optional<double> ratio) {
    if (size)
        return size->width / size->height;
    return ratio;
}

std::optional<Insets> insetsForAspect(std::optional<ui::Size> size, std::optional<double> ratio,
                                      ui::Size imageView) {
    const auto fixed = entryAspect(size, ratio);
    if (!fixed)
        return std::nullopt;
    const double aspect = *fixed;
    // The reference box has the entry's aspect and a shorter side of 1080; k fits it to the view
    // and the leftover is split evenly. Example: aspect 2 in a 300 × 400 view gives 2160 × 1080, k
    // ≈ 0.139, a 300 × 150 box, so 125 top and bottom and 0 at the sides.
    const double referenceWidth = std::max(aspect, 1.0) * 1080;
    const double referenceHeight = 1080 / std::min(aspect, 1.0);
    const double k = std::min(imageView.height / referenceHeight, imageView.width / referenceWidth);
    const double horizontal = (imageView.width - referenceWidth * k) * 0.5;
    const double vertical = (imageView.height - referenceHeight * k) * 0.5;
    return Insets{vertical, horizontal, vertical, horizontal};
}

Insets scaledInsets(const Insets& insets, ui::Size from, ui::Size to) {
    const double x = to.width / from.width, y = to.height / from.height;
    return {insets.top * y, insets.leading * x, insets.bottom * y, insets.trailing * x};
}

// A negative inset is an edge past the image. The caller subtracts the result from top and leading
// and adds it to bottom and trailing: top −5 gives dy −5, so top becomes 0 and bottom shrinks by
// 5. If both opposite edges overshoot, bottom or trailing decides.
ui::Point keepWindowInside(const Insets& insets) {
    double dy = insets.top < 0 ? insets.top : 0;
    double dx = insets.leading < 0 ? insets.leading : 0;
    if (insets.bottom < 0)
        dy = -insets.bottom;
    if (insets.trailing < 0)
        dx = -insets.trailing;
    return {dx, dy};
}

Insets clampFlaggedEdges(Insets insets, const std::array<bool, 4>& flags, ui::Size imageView,
                         double minimumSide) {
    double* edges[4] = {&insets.top, &insets.leading, &insets.bottom, &insets.trailing};
    for (int i = 0; i < 4; ++i)
        if (flags[static_cast<std::size_t>(i)] && *edges[i] < 0)
            *edges[i] = 0;
    // Opposite edges never come closer than the minimum: the edge being dragged gives way.
    auto keepApart = [&](int first, int second, double extent) {
        // The minimum is capped at the view's extent, so a view smaller than minimumSide lets the
        // window fill it. Example: height 400, minimum 60, top 300, bottom 80 leaves 20, so excess
        // is 40; a flagged top drops to 260, otherwise bottom drops to 40.
        const double minimum = std::min(minimumSide, extent);
        const double excess = minimum - (extent - *edges[first] - *edges[second]);
        if (excess <= 0)
            return;
        if (flags[static_cast<std::size_t>(first)])
            *edges[first] -= excess;
        else
            *edges[second] -= excess;
    };
    keepApart(0, 2, imageView.height);
    keepApart(1, 3, imageView.width);
    return insets;
}

double stripInset(int count, double stripWidth) {
    // Example: 5 cells take 5 × 56 + 4 × 13 = 332 points, so a 375-point strip gets 21.5 on each
    // side.
    const double row = count * 56.0 + (count - 1) * 13.0;
    const double inset = (stripWidth - row) * 0.5;
    return inset > 0 ? inset : 0;
}

namespace {

// What a side computed through the view's points and back may lose to rounding (1599.9999999999998 for a
// whole 1600-pixel picture): far less than any window a finger can set, and enough that such a side is not
// floored a pixel short.
constexpr double kWholePixelTolerance = 1e-3;

int wholePixels(double side) {
    return static_cast<int>(std::floor(side + kWholePixelTolerance));
}

} // namespace

Output output(ui::Size imageSize, std::optional<ui::Size> target, ui::Size imageView, ui::Rect window,
              double maxRatioImageSize) {
    const ui::Size size = target.value_or(imageSize);
    Output out;
    // Taking the larger axis ratio makes the scaled view reach the target on both axes. Example: a
    // 4000 × 3000 picture in a 320 × 240 view gives 12.5.
    out.scale = std::max(size.width / imageView.width, size.height / imageView.height);
    out.crop = ui::Rect(window.origin.x * out.scale, window.origin.y * out.scale,
                        window.size.width * out.scale, window.size.height * out.scale);
    const double longer = std::max(out.crop.size.width, out.crop.size.height);
    // Crop and scale shrink together so render still lines up. Continuing with a limit of 2000, a
    // full 4000 × 3000 window becomes 2000 × 1500 and the scale 6.25.
    if (!target && longer > maxRatioImageSize) {
        const double f = maxRatioImageSize / longer;
        out.crop = ui::Rect(out.crop.origin.x * f, out.crop.origin.y * f, out.crop.size.width * f,
                            out.crop.size.height * f);
        out.scale *= f;
    }
    out.width = wholePixels(out.crop.size.width);
    out.height = wholePixels(out.crop.size.height);
    return out;
}

ui::Size blankOutputSize(ui::Size imageView, ui::Rect window) {
    const double s = std::max(2000 / imageView.width, 2000 / imageView.height);
    return {std::round(window.size.width * s), std::round(window.size.height * s)};
}

std::shared_ptr<const graphics::Image> render(const graphics::Image& image, const Output& output,
                                              ui::Size imageView) {
    if (output.width <= 0 || output.height <= 0)
        return nullptr;
    const double drawnWidth = std::round(output.scale * imageView.width);
    const double drawnHeight = std::round(output.scale * imageView.height);
    // The negated test also rejects NaN, since any comparison with NaN is false.
    if (!(drawnWidth >= 1 && drawnHeight >= 1))
        return nullptr;
    // Only what lands on the output is resampled: a very wide or tall picture drawn at a template's
    // scale can be far larger than any bitmap.
    const graphics::AffineTransform placement{drawnWidth / image.width(),
                                              0,
                                              0,
                                              drawnHeight / image.height(),
                                              -std::round(output.crop.origin.x),
                                              -std::round(output.crop.origin.y)};
    return graphics::drawImage(image, output.width, output.height, placement, graphics::Interpolation::high,
                               true);
}

} // namespace CropGeometry
