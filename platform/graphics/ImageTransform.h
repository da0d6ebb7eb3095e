#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <memory>

namespace quorbel::graphics {

// How a drawing samples the source bitmap.
enum class Interpolation {
    none, // nearest pixel
    low,  // bilinear
    high, // Lanczos (a = 3) when the drawing only scales and moves, else bilinear
};

// Every operation here returns a new image of orientation up (scale 1 unless said otherwise), or
// nullptr when the source is missing or the result would be empty or larger than Image::maxSide. They
// never change their argument.

// Upright pixels: the orientation applied to the stored bitmap, pixel for pixel (no resampling), the
// scale kept, so size() is unchanged. An up image (or nullptr) comes back as the same object.
std::shared_ptr<const Image> fixedOrientation(const std::shared_ptr<const Image>& image);

// The stored bitmap (orientation ignored) turned clockwise by quarterTurns·90°, then flipped left to
// right when mirrorHorizontally. Any integer is accepted (-1 = a quarter turn counter-clockwise).
std::shared_ptr<const Image> rotatedQuarterTurns(const Image& image, int quarterTurns,
                                                 bool mirrorHorizontally);
std::shared_ptr<const Image> flippedHorizontally(const Image& image);
std::shared_ptr<const Image> flippedVertically(const Image& image);

// The part of the stored bitmap inside `rect`, clamped to the bitmap; nullptr when nothing is left.
// Keeps the source's scale and orientation.
std::shared_ptr<const Image> cropped(const Image& image, PixelRect rect);

// The stored bitmap resampled to width x height pixels.
std::shared_ptr<const Image> scaledToSize(const Image& image, int width, int height,
                                          Interpolation quality = Interpolation::high);
// Aspect fit: the largest size (rounded down, at least 1 pixel) with the stored bitmap's aspect ratio
// inside maxWidth x maxHeight. Small images are enlarged.
std::shared_ptr<const Image> scaledToFit(const Image& image, int maxWidth, int maxHeight,
                                         Interpolation quality = Interpolation::high);

// A bitmap drawing context's net result: a canvas of canvasWidth x canvasHeight pixels, transparent
// (or opaque black when `opaque`), onto which the stored bitmap is drawn, source over, with
// `sourceToCanvas` mapping the bitmap's pixel coordinates (0,0 top-left corner ... width,height) onto
// the canvas's (y down). Pixels are sampled at their centres; nothing is antialiased at the edges.
// A high-quality drawing that only scales and moves resamples just the part that lands on the canvas, so
// the drawn bitmap may be far larger than Image::maxSide; nullptr when it exceeds maxScaledSide.
std::shared_ptr<const Image> drawImage(const Image& image, int canvasWidth, int canvasHeight,
                                       const AffineTransform& sourceToCanvas, Interpolation quality,
                                       bool opaque = false);
// Shorthand: the bitmap stretched into `rect` (canvas pixels).
std::shared_ptr<const Image> drawImageInRect(const Image& image, int canvasWidth, int canvasHeight, Rect rect,
                                             Interpolation quality, bool opaque = false);

} // namespace quorbel::graphics
