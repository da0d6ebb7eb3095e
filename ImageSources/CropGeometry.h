#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Geometry.h"

#include <array>
#include <memory>
#include <optional>

// The crop screen's arithmetic, apart from its views. Insets are measured inward from the image view's
// edges: top, leading, bottom, trailing.
namespace CropGeometry {

struct Insets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

// The entry's fixed aspect, width ÷ height: its size's, else its ratio; none for the original and free
// entries.
std::optional<double> entryAspect(std::optional<quorbel::ui::Size> size, std::optional<double> ratio);

// The largest window of the entry's aspect centred in the image view; none when the entry has no fixed
// aspect (the window then covers the whole image).
std::optional<Insets> insetsForAspect(std::optional<quorbel::ui::Size> size, std::optional<double> ratio,
                                      quorbel::ui::Size imageView);

// The insets that keep the window on the same part of the picture once the image view has gone from
// `from` to `to` (it keeps the picture's aspect, so a window of fixed aspect keeps it too).
Insets scaledInsets(const Insets& insets, quorbel::ui::Size from, quorbel::ui::Size to);

// The correction (dx, dy) that brings a moved window back inside the image.
quorbel::ui::Point keepWindowInside(const Insets& insets);

// Stops the flagged edges (top, leading, bottom, trailing) at the image's edges and keeps the window at
// least `minimumSide` wide and high inside an image view of `imageView`.
Insets clampFlaggedEdges(Insets insets, const std::array<bool, 4>& flags, quorbel::ui::Size imageView,
                         double minimumSide);

// The strip's left and right inset that centres n cells of 56 points with 13-point gaps; 0 when they do
// not fit.
double stripInset(int count, double stripWidth);

// What Done renders from an image.
struct Output {
    quorbel::ui::Rect crop; // the window in output pixels (before whole pixels are taken)
    double scale = 0;       // output pixels per image-view point
    int width = 0, height = 0;
};
// `target` is the entry's size, or none for the image's own size; the longer side is clamped to
// `maxRatioImageSize` for entries without a size. Each side is floored, short of what rounding loses on the
// way through the view's points: a window that covers a whole 1600-pixel side, or the largest box of a ratio
// whose longer side is clamped to 2000, gives exactly that many pixels.
Output output(quorbel::ui::Size imageSize, std::optional<quorbel::ui::Size> target,
              quorbel::ui::Size imageView, quorbel::ui::Rect window, double maxRatioImageSize);

// A blank canvas: the window on a virtual 2000 × 2000 square, each side rounded.
quorbel::ui::Size blankOutputSize(quorbel::ui::Size imageView, quorbel::ui::Rect window);

// The stored bitmap scaled by `scale` × the image view's size (rounded) and placed at −round(crop origin),
// on an opaque black canvas of the output size; only the part under the window is resampled. Nil when the
// output cannot be made.
std::shared_ptr<const quorbel::graphics::Image> render(const quorbel::graphics::Image& image,
                                                       const Output& output, quorbel::ui::Size imageView);

} // namespace CropGeometry
