#pragma once

// Helpers of the brush and render-pass tests: brush images, driving a texture provider the way an image node
// does, and pixel comparisons.

#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/KRTextureProvider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brushtest {

using enginetest::Bgra;

// A brush image of one premultiplied RGBA colour.
std::shared_ptr<KRImage> solidBrush(KRContext& context, int width, int height, std::array<uint8_t, 4> rgba);
// The brushes' soft disc (grey 0 = black, 255 = white).
std::shared_ptr<KRImage> softBrush(KRContext& context, int side, uint8_t grey, float feather);

// A context on the same device that draws with four samples; none when the device cannot.
std::unique_ptr<KRContext> fourSampleContext(const KRContext& context);

// One frame of an image node holding the provider: willRender in the update walk, render and provideTexture
// in the render walk; didRender afterwards when `forwardDidRender` is set. Does not wait for the GPU.
std::shared_ptr<quorbel::gpu::Texture> frame(KRTextureProvider& provider, bool forwardDidRender = true);

// Pixel (x, y) of a read-back texture.
inline const Bgra& at(const std::vector<Bgra>& pixels, size_t width, size_t x, size_t y) {
    return pixels[y * width + x];
}

// Largest channel difference between two pixels.
int difference(const Bgra& a, const Bgra& b);

// Pixels of `texture` (waits for the queue first).
std::vector<Bgra> pixelsOf(KRContext& context, const quorbel::gpu::Texture& texture);

inline const Bgra kWhite{255, 255, 255, 255};
inline const Bgra kClear{0, 0, 0, 0};

} // namespace brushtest
