#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelOps.h"

#include <memory>

namespace quorbel::graphics {

// Lanczos resampling (a = 3), separable, on premultiplied RGBA8. When shrinking, the kernel widens by
// the scale factor so the result is antialiased; edges clamp. Rows are split across threads for large
// images. Results are clamped to 0...255 and colour never exceeds alpha.
bool lanczosScale(ConstPixelBuffer source, PixelBuffer destination);
std::shared_ptr<const Image> lanczosScaled(const Image& image, int width, int height);

// The largest side of the virtual scaled picture a region is taken from.
inline constexpr long long maxScaledSide = 1ll << 30;

// The pixels (left, top) ... (left + destination width, top + destination height) of the source as if it
// were scaled to scaledWidth x scaledHeight, the same as cutting them out of lanczosScale's whole result,
// without making the rest. The scaled picture may be larger than Image::maxSide (up to maxScaledSide);
// the region must lie inside it.
bool lanczosScaleRegion(ConstPixelBuffer source, long long scaledWidth, long long scaledHeight, int left,
                        int top, PixelBuffer destination);
std::shared_ptr<const Image> lanczosScaledRegion(const Image& image, long long scaledWidth,
                                                 long long scaledHeight, PixelRect region);

} // namespace quorbel::graphics
