#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GPU.h"

namespace quorbel::gpu::testing {

struct Vertex {
    float position[2];
    float uv[2];
    float color[4];
};
static_assert(sizeof(Vertex) == 32);

struct BGRA {
    uint8_t b, g, r, a;
};

// Validation is on for every GPU test, and any validation message fails the test that caused it.
class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<Texture> makeTarget(size_t width, size_t height, size_t sampleCount = 1,
                                        TextureUsage usage = TextureUsage(7));
    std::shared_ptr<RenderPipelineState> makePipeline(const std::string& vertex, const std::string& fragment,
                                                      size_t sampleCount = 1);
    // Premultiplied source-over, as the rendering engine uses it.
    static void enableSourceOver(RenderPipelineDescriptor& descriptor);
    // Four vertices of the rectangle (x0,y0)-(x1,y1) in pixels, in triangle-strip order.
    std::shared_ptr<Buffer> makeQuad(float x0, float y0, float x1, float y1, const float color[4]);
    // Binds the quad at vertex buffer 0 and the viewport size at vertex bytes 1, and draws a strip.
    void drawQuad(RenderCommandEncoder& encoder, const std::shared_ptr<Buffer>& quad, size_t width,
                  size_t height, size_t instances = 1);
    RenderPassDescriptor passFor(const std::shared_ptr<Texture>& target, LoadAction load,
                                 ClearColor clear = {0, 0, 0, 0});

    static std::vector<BGRA> readPixels(const std::shared_ptr<Texture>& texture);
    static void savePNG(const std::string& name, const std::shared_ptr<Texture>& texture);

    std::shared_ptr<Device> device;
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<Library> library;

private:
    uint64_t validationMessagesBefore_ = 0;
};

// |a - b| <= tolerance for every channel.
::testing::AssertionResult near(BGRA actual, BGRA expected, int tolerance = 2);

} // namespace quorbel::gpu::testing
