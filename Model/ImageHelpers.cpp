/*
 * Orientation, rotation and scaling helpers. Each returns nullptr for a missing or empty image and
 * otherwise hands the pixel work to the platform graphics functions. Sizes are computed in the
 * image's size units, which may differ from its pixel width and height.
 */
#include "Model/ImageHelpers.h"

#include "platform/graphics/ImageTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace graphics = quorbel::graphics;
using ImagePtr = std::shared_ptr<const graphics::Image>;

namespace {
bool hasPixels(const ImagePtr& image) {
    return image && image->width() > 0 && image->height() > 0;
}

// Whole pixels for a size computed in floating point: values within rounding noise of an integer are
// that integer.
int wholePixels(double size) {
    double nearest = std::round(size);
    // Example: 300.0000001 gives 300, while 300.2 gives 301.
    return std::fabs(size - nearest) < 1e-6 ? static_cast<int>(nearest) : static_cast<int>(std::ceil(size));
}
} // namespace

ImagePtr fixedOrientation(const ImagePtr& image) {
    if (!hasPixels(image)) {
        return nullptr;
    }
    return graphics::fixedOrientation(image);
}

ImagePtr rotated(const ImagePtr& image, double degrees, bool mirror) {
    if (!hasPixels(image)) {
        return nullptr;
    }
    // Example: a 400×300 image turned 90 degrees gives |400·cos r|+|300·sin r|, about 300 wide,
    // and 400 high. The tiny residue of cos r is absorbed by wholePixels.
    double r = degrees / 180.0 * std::numbers::pi;
    auto size = image->size();
    double w = size.width;
    double h = size.height;
    int outWidth = wholePixels(std::fabs(w * std::cos(r)) + std::fabs(h * std::sin(r)));
    int outHeight = wholePixels(std::fabs(w * std::sin(r)) + std::fabs(h * std::cos(r)));
    if (outWidth <= 0 || outHeight <= 0 || w <= 0 || h <= 0) {
        return nullptr;
    }
    // Maps pixels to size units, centres the image on the origin and mirrors it horizontally
    // before rotating. It then moves the centre to the middle of the output.
    auto transform = graphics::AffineTransform::scale(w / image->width(), h / image->height())
                         .then(graphics::AffineTransform::translation(-w / 2, -h / 2))
                         .then(graphics::AffineTransform::scale(mirror ? -1 : 1, 1))
                         .then(graphics::AffineTransform::rotation(r))
                         .then(graphics::AffineTransform::translation(outWidth / 2.0, outHeight / 2.0));
    return graphics::drawImage(*image, outWidth, outHeight, transform, graphics::Interpolation::low);
}

ImagePtr scaledToFit(const ImagePtr& image, double maxWidth, double maxHeight, bool highQuality) {
    if (!hasPixels(image)) {
        return nullptr;
    }
    auto size = image->size();
    double w = size.width;
    double h = size.height;
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    // The smaller ratio keeps both sides within bounds and may also enlarge. Example: 4000×3000
    // into 1000×1000 gives s 0.25, so 1000×750.
    double s = maxHeight / h < maxWidth / w ? maxHeight / h : maxWidth / w;
    double width = std::floor(w * s);
    double height = std::floor(h * s);
    // The negated test also rejects NaN sizes. A side under one pixel or above Image::maxSide
    // returns nullptr.
    if (!(width >= 1 && height >= 1) || width > graphics::Image::maxSide ||
        height > graphics::Image::maxSide) {
        return nullptr;
    }
    return graphics::scaledToSize(*image, static_cast<int>(width), static_cast<int>(height),
                                  highQuality ? graphics::Interpolation::high : graphics::Interpolation::low);
}

ImagePtr scaledForCanvas(const ImagePtr& image, double canvasWidth, double canvasHeight) {
    // Fitting into a square of the canvas's longer side lets the image's longer side fill that
    // canvas side.
    const double side = std::max(canvasWidth, canvasHeight);
    // With no pixels or a canvas side under one, plain fitting decides, and it returns nullptr for
    // a missing image.
    if (!hasPixels(image) || !(canvasWidth >= 1 && canvasHeight >= 1)) {
        return scaledToFit(image, side, side, true);
    }
    const auto size = image->size();
    const double s = std::min(side / size.width, side / size.height);
    // If fitting lands within a pixel of the canvas, the image is scaled exactly to the canvas
    // size. Example: 1999×1500 on a 2000×1500 canvas gives s ≈ 1.0005, so 2000×1500.75, which
    // becomes 2000×1500.
    if (std::fabs(size.width * s - canvasWidth) < 1 && std::fabs(size.height * s - canvasHeight) < 1) {
        return graphics::scaledToSize(*image, static_cast<int>(canvasWidth), static_cast<int>(canvasHeight),
                                      graphics::Interpolation::high);
    }
    return scaledToFit(image, side, side, true);
}
