#pragma once

#include "platform/graphics/Image.h"

#include <memory>

namespace quorbel::graphics {

// Pixels (premultiplied) that sit at an offset in an unbounded plane, as filter chains see them:
// `extent` = (originX, originY, image width, image height) in pixels.
struct PlacedImage {
    std::shared_ptr<const Image> image;
    int originX = 0;
    int originY = 0;
};

// How far a Gaussian of standard deviation `sigma` reaches: ceil(3·sigma), 0 for sigma <= 0.
int gaussianReach(double sigma);

// A separable Gaussian blur of standard deviation `sigma` pixels. The picture is treated as
// transparent outside its bounds, so the result grows by the reach k on every side: its extent is
// (originX - k, originY - k, width + 2k, height + 2k). The total of each channel is preserved (up to
// rounding). sigma <= 0 returns the input unchanged.
PlacedImage gaussianBlurred(const PlacedImage& input, double sigma);

// The same blur kept to the input's own bounds (edges read as transparent).
std::shared_ptr<const Image> gaussianBlurredInPlace(const Image& image, double sigma);

} // namespace quorbel::graphics
