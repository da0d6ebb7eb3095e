#pragma once

#include "platform/graphics/GaussianBlur.h"
#include "platform/graphics/Image.h"

#include <memory>

namespace quorbel::graphics {

// A filled circle inscribed in side x side pixels, colour grey (0 = black ... 255 = white), opaque
// inside, transparent outside, its edge antialiased by pixel coverage (as a default drawing context
// fills it).
std::shared_ptr<const Image> filledDisc(int side, std::uint8_t grey);

// A placed image resampled by `scale` about the plane's origin (CILanczosScaleTransform's role): the
// extent's origin and size are multiplied by the scale; pixels are resampled with Lanczos.
PlacedImage lanczosScaledPlaced(const PlacedImage& input, double scale);

// The pixels of `input` inside the rectangle (x, y, width, height) of the plane; transparent where the
// input has none. Nullptr for an empty rectangle.
std::shared_ptr<const Image> renderRegion(const PlacedImage& input, int x, int y, int width, int height);

// Which rectangle a soft brush disc is rendered over.
enum class SoftDiscExtent {
    scaled,  // the rescaled disc's own extent (mask brush)
    blurred, // the blurred disc's extent; the rescaled disc lies inside it towards the origin
             // (displacement brush)
};

// The brushes' soft disc: a filled circle of `side` pixels, blurred with radius (sigma)
// feather·side·0.5, then rescaled by side / (blurred width + blurred origin x) so the visible disc keeps
// about `side` pixels, rendered over the chosen extent. With feather 0 it is the sharp disc. Nullptr for
// side < 1. With SoftDiscExtent::blurred the disc sits in the lower-left of the bitmap, where a y-up
// filter chain puts it.
std::shared_ptr<const Image> softDisc(int side, std::uint8_t grey, float feather, SoftDiscExtent extent);

} // namespace quorbel::graphics
