#pragma once

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelOps.h"

#include <memory>

namespace quorbel::graphics {

// Lanczos resampling (a = 3), separable, on premultiplied RGBA8. When shrinking, the kernel widens by
// the scale factor so the result is antialiased; edges clamp. Rows are split across threads for large
// images. Results are clamped to 0...255 and colour never exceeds alpha.
bool lanczosScale(ConstPixelBuffer source, PixelBuffer destination);
std::shared_ptr<const Image> lanczosScaled(const Image& image, int width, int height);

} // namespace quorbel::graphics
