/*
 * Builds brush images and a four-sample context for the brush tests, steps a texture provider
 * through one frame, and reads back and compares pixels. frame() does not wait for the GPU, so
 * pixels must be read through pixelsOf(), which finishes the queue first.
 */
#include "BrushTestSupport.h"

#include "platform/graphics/SoftDisc.h"

#include <algorithm>
#include <cstdlib>

namespace gpu = quorbel::gpu;

namespace brushtest {

std::shared_ptr<KRImage> solidBrush(KRContext& context, int width, int height, std::array<uint8_t, 4> rgba) {
    // The size is multiplied as int before the cast, and every pixel gets the same rgba: a 4 x 2
    // brush holds 8 copies.
    std::vector<std::array<uint8_t, 4>> pixels(static_cast<size_t>(width * height), rgba);
    return KRImage::make(&context, enginetest::makeImage(width, height, pixels), gpu::TextureUsage::unknown,
                         true);
}

std::shared_ptr<KRImage> softBrush(KRContext& context, int side, uint8_t grey, float feather) {
    auto disc = quorbel::graphics::softDisc(side, grey, feather, quorbel::graphics::SoftDiscExtent::scaled);
    return KRImage::make(&context, disc, gpu::TextureUsage::unknown, true);
}

std::unique_ptr<KRContext> fourSampleContext(const KRContext& context) {
    // A null result tells the caller to skip. The new context gets only a sample count of 4 in its
    // options.
    if (!context.device->supportsTextureSampleCount(4)) {
        return nullptr;
    }
    auto options = std::make_shared<KRContext::Options>();
    options->sampleCount = 4;
    return std::make_unique<KRContext>(options);
}

std::shared_ptr<gpu::Texture> frame(KRTextureProvider& provider, bool forwardDidRender) {
    provider.willRender();
    provider.render();
    auto texture = provider.provideTexture();
    // When forwardDidRender is false, didRender is never called, so the provider is left as it
    // stands after provideTexture.
    if (forwardDidRender) {
        provider.didRender();
    }
    return texture;
}

int difference(const Bgra& a, const Bgra& b) {
    int largest = 0;
    // This is the largest gap over the four channels, not their sum. For example, (10,20,30,255)
    // against (12,17,30,250) gives 5.
    for (size_t c = 0; c < 4; ++c) {
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    }
    return largest;
}

std::vector<Bgra> pixelsOf(KRContext& context, const gpu::Texture& texture) {
    enginetest::finishQueue(context);
    return enginetest::readPixels(texture);
}

} // namespace brushtest
