/*
 * Checks the GPU Lanczos brush scaler against the processor lanczosScale reference, checks that a
 * flat picture comes back unchanged, and checks that missing textures or unusable scale factors
 * are refused. The fixture makes a private BGRA target that the scaler can write. It then encodes
 * one scale into a fresh command buffer and commits it, waiting until the buffer completes, so the
 * destination can be read back at once. The test picture mixes hard edges, ramps and partial
 * alpha, which makes ringing visible.
 */
#include "BrushTestSupport.h"

#include "QVMetalCanvas/BrushLanczosScale.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Resample.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gpu = quorbel::gpu;
using brushtest::Bgra;
using enginetest::GpuTest;

namespace {

class QVMetalCanvasLanczosScaleTest : public GpuTest {
protected:
    std::shared_ptr<gpu::Texture> target(size_t w, size_t h) {
        auto descriptor =
            gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm, w, h, false);
        descriptor.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
        // With private storage the texture can only be filled on the GPU, through the shaderWrite
        // usage set above.
        descriptor.storageMode = gpu::StorageMode::private_;
        return context->device->makeTexture(descriptor);
    }

    bool scale(const std::shared_ptr<gpu::Texture>& source, const std::shared_ptr<gpu::Texture>& destination,
               std::optional<std::pair<double, double>> factors = std::nullopt) {
        BrushLanczosScale lanczos(context.get());
        auto commandBuffer = context->commandQueue->makeCommandBuffer();
        // Without factors, the two-argument encode is used. Passing an explicit pair is how the
        // refusal test feeds in bad values.
        const bool encoded =
            factors ? lanczos.encode(*commandBuffer, source, destination, factors->first, factors->second)
                    : lanczos.encode(*commandBuffer, source, destination);
        // The buffer is committed and waited on even when encode returned false, so every call
        // leaves the queue idle.
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
        return encoded;
    }
};

// Premultiplied pixels with sharp edges, smooth ramps and varied alpha, where ringing shows.
std::vector<Bgra> picture(size_t w, size_t h) {
    std::vector<Bgra> pixels;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            // Alpha is 255 on the stripes where (x/3 + y/5) % 3 == 0, and 90 to 249 elsewhere. For
            // x=3, y=0 the stripe test gives 1, so alpha = 90 + 21 % 160 = 111.
            const uint8_t a = (x / 3 + y / 5) % 3 == 0 ? 255 : uint8_t(90 + (x * 7 + y * 3) % 160);
            // Each channel is scaled by a/255, so no channel exceeds alpha and the pixel stays
            // premultiplied. The third channel is either alpha or 0.
            auto channel = [&](size_t k) { return uint8_t(((x * 41 + y * 23 + k * 67) % 256) * a / 255); };
            pixels.push_back({channel(0), channel(1), (x + y) % 7 < 3 ? a : uint8_t(0), a});
        }
    }
    return pixels;
}

TEST_F(QVMetalCanvasLanczosScaleTest, MatchesTheProcessorLanczosScale) {
    struct Case {
        size_t sw, sh, dw, dh;
    };
    // The cases cover downscaling, upscaling, an identity size, mixed directions, and a
    // destination one pixel tall.
    for (const auto& c : {Case{64, 48, 23, 17}, Case{16, 12, 40, 30}, Case{20, 20, 20, 20},
                          Case{90, 5, 7, 11}, Case{3, 2, 9, 1}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const auto pixels = picture(c.sw, c.sh);
        auto source = enginetest::makeTexture(*context, c.sw, c.sh, pixels, gpu::TextureUsage::shaderRead);
        auto destination = target(c.dw, c.dh);
        ASSERT_TRUE(scale(source, destination));

        std::vector<Bgra> expected(c.dw * c.dh);
        // Rows hold 4 bytes per pixel, so each stride is 4 * width.
        ASSERT_TRUE(quorbel::graphics::lanczosScale({pixels[0].data(), int(c.sw), int(c.sh), 4 * c.sw},
                                                    {expected[0].data(), int(c.dw), int(c.dh), 4 * c.dw}));
        const auto result = enginetest::readPixels(*destination);
        int largest = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            largest = std::max(largest, brushtest::difference(result[i], expected[i]));
            // Channel 0 must not rise above alpha in channel 3, even where negative Lanczos lobes
            // overshoot.
            ASSERT_LE(result[i][0], result[i][3]) << "colour stays within alpha";
        }
        // The GPU result may differ from the processor reference by up to 2 in any channel.
        EXPECT_LE(largest, 2);
    }
}

TEST_F(QVMetalCanvasLanczosScaleTest, FlatPictureStaysFlat) {
    const Bgra flat{40, 80, 120, 160};
    // A uniform 37 x 29 picture scaled to 11 x 64 must come back exact. That requires the weights
    // at every destination pixel to add up to one within rounding.
    auto source = enginetest::makeTexture(*context, 37, 29, std::vector<Bgra>(37 * 29, flat));
    auto destination = target(11, 64);
    ASSERT_TRUE(scale(source, destination));
    for (const auto& p : enginetest::readPixels(*destination)) {
        ASSERT_EQ(p, flat);
    }
}

TEST_F(QVMetalCanvasLanczosScaleTest, RefusesMissingTexturesAndUnusableFactors) {
    auto source = enginetest::makeTexture(*context, 4, 4, std::vector<Bgra>(16, Bgra{}));
    auto destination = target(4, 4);
    EXPECT_FALSE(scale(nullptr, destination));
    EXPECT_FALSE(scale(source, nullptr));
    // Zero, negative, NaN, huge and tiny factors must all make encode return false.
    for (auto factors : {std::pair{0.0, 1.0}, std::pair{1.0, -2.0}, std::pair{1.0, std::nan("")},
                         std::pair{1e300, 1.0}, std::pair{1e-9, 1.0}}) {
        EXPECT_FALSE(scale(source, destination, factors)) << factors.first << ", " << factors.second;
    }
}

} // namespace
