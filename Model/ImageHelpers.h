#pragma once

#include "platform/graphics/Image.h"

#include <memory>

// Picture preparation for projects and layers. Each returns a new image of scale 1, orientation up, or
// nullptr when the source is missing or has no pixels (a zero-sized result is never made).

// Upright pixels; an up image comes back as the same object.
std::shared_ptr<const quorbel::graphics::Image>
fixedOrientation(const std::shared_ptr<const quorbel::graphics::Image>& image);

// Turned clockwise by `degrees` about its centre into the bounding box of the turned rectangle; with
// `mirror`, flipped left to right before turning (so 180° mirrored is a vertical flip).
std::shared_ptr<const quorbel::graphics::Image>
rotated(const std::shared_ptr<const quorbel::graphics::Image>& image, double degrees, bool mirror);

// Scaled by s = min(maxWidth / w, maxHeight / h) to floor(w·s) × floor(h·s); small images are enlarged.
std::shared_ptr<const quorbel::graphics::Image>
scaledToFit(const std::shared_ptr<const quorbel::graphics::Image>& image, double maxWidth, double maxHeight,
            bool highQuality);

// A picture for a new layer on a canvas of canvasWidth × canvasHeight pixels: scaledToFit into a square of
// the canvas's longer side, except that a picture of the canvas's own shape, whose fitted sides each lie
// within a pixel of the canvas's, takes exactly the canvas's size. Flooring alone would leave it a pixel
// short of a canvas whose side was rounded from the same ratio, and the layer below would show there.
std::shared_ptr<const quorbel::graphics::Image>
scaledForCanvas(const std::shared_ptr<const quorbel::graphics::Image>& image, double canvasWidth,
                double canvasHeight);
