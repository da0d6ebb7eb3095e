/*
 * Drives BrushDisplaceGenerator on a GPU test context: colours pushed to toRenderColors pair with
 * stamps from addStamp, willRender copies them into colorsBuffer and sets toRenderCount, and
 * render draws the instances into output. The tests pin the shader names, the clearing frame that
 * defers queued stamps, the cap of instances at the number of colours, a fresh colour buffer while
 * the old one is in flight, and the flow record written to a pixel.
 */
#include "Editor/Canvas/BrushDisplaceGenerator.h"

#include "Editor/Canvas/BrushTip.h"
#include "GpuTestSupport.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

class EditorCanvasDisplaceBrushTest : public GpuTest {
protected:
    // Size 32 × 32 makes pixel (16, 16) the centre that paintedCentre reads.
    std::shared_ptr<BrushDisplaceGenerator> makeGenerator(float2 size = {32, 32}) {
        auto generator = std::make_shared<BrushDisplaceGenerator>(context.get(), nullptr, false, size);
        generator->setBrush(
            brushtip::makeImage(context.get(), 8, 0, 0, quorbel::graphics::SoftDiscExtent::blurred));
        return generator;
    }
    // One whole frame; willRender must come first, since it is what moves queued colours into the
    // buffer.
    static void frame(BrushDisplaceGenerator& generator) {
        generator.willRender();
        generator.render();
    }
    static void queue(BrushDisplaceGenerator& generator, float2 at, float3 colour) {
        generator.toRenderColors.push_back(colour);
        generator.addStamp(at);
    }
    static std::vector<float3> colours(const gpu::Buffer& buffer, int count) {
        std::vector<float3> out(static_cast<size_t>(count));
        std::memcpy(out.data(), buffer.contents(), sizeof(float3) * static_cast<size_t>(count));
        return out;
    }
};

TEST_F(EditorCanvasDisplaceBrushTest, UsesItsOwnShaders) {
    auto generator = makeGenerator();
    EXPECT_EQ(generator->pipelineDescriptor.vertexFunction, "vertex_brush_displace_instanced");
    EXPECT_EQ(generator->pipelineDescriptor.fragmentFunction, "fragment_brush_displace");
    ASSERT_TRUE(generator->colorsBuffer);
    // The buffer length before any stamp is queued is pinned at 160 bytes.
    EXPECT_EQ(generator->colorsBuffer->length(), 160u);
}

TEST_F(EditorCanvasDisplaceBrushTest, StampsQueuedInTheClearingFrameAreDrawnNextFrameWithTheirColours) {
    auto generator = makeGenerator();
    // After clear(), the next frame only clears, so the 25 stamps queued here wait for the frame
    // after it.
    generator->clear();
    for (int i = 0; i < 25; ++i) {
        // Red runs i / 25, so the buffer's first entry reads 0 and its 25th reads 24/25.
        queue(*generator, {16, 16}, {static_cast<float>(i) / 25.0f, 1, 0.5f});
    }
    frame(*generator);
    EXPECT_EQ(generator->toRenderColors.size(), 25u) << "the clearing frame keeps the colours queued";
    generator->willRender();
    EXPECT_EQ(generator->toRenderCount, 25);
    // Capacity must have grown to hold all 25 colours, and the buffer's byte length with it.
    EXPECT_GE(generator->colorsCapacity(), 25);
    ASSERT_GE(generator->colorsBuffer->length(), 25 * sizeof(float3));
    const auto written = colours(*generator->colorsBuffer, 25);
    EXPECT_FLOAT_EQ(written[0].x, 0.0f);
    EXPECT_FLOAT_EQ(written[24].x, 24.0f / 25.0f);
    EXPECT_TRUE(generator->toRenderColors.empty());
    generator->render();
    enginetest::finishQueue(*context);
}

TEST_F(EditorCanvasDisplaceBrushTest, DrawsNoMoreInstancesThanColours) {
    auto generator = makeGenerator();
    frame(*generator);
    generator->toRenderColors.push_back({0.5f, 1, 1});
    // Two stamps but one colour: toRenderCount follows the colours, so only one instance is drawn.
    generator->addStamp({8, 8});
    generator->addStamp({12, 12});
    generator->willRender();
    EXPECT_EQ(generator->toRenderCount, 1);
    generator->render();
    enginetest::finishQueue(*context);
}

TEST_F(EditorCanvasDisplaceBrushTest, ColoursOfAFrameInFlightAreNotOverwritten) {
    auto generator = makeGenerator();
    frame(*generator);
    enginetest::finishQueue(*context);
    // Holds back every later completion, so the next stamp draw stays in flight.
    std::promise<void> release;
    auto released = release.get_future().share();
    auto blocker = context->commandQueue->makeCommandBuffer();
    // The handler blocks the queue's completion thread until release is set, so command buffers
    // committed after it are never reported complete.
    blocker->addCompletedHandler([released](gpu::CommandBuffer&) { released.wait(); });
    blocker->commit();

    queue(*generator, {8, 8}, {0.25f, 1, 1});
    frame(*generator);
    // This buffer belongs to the frame still in flight; the next willRender must write into
    // another one and leave the 0.25 readable here.
    const auto inFlight = generator->colorsBuffer;
    queue(*generator, {20, 20}, {0.75f, 0, 1});
    generator->willRender();
    EXPECT_NE(generator->colorsBuffer, inFlight);
    EXPECT_FLOAT_EQ(colours(*inFlight, 1)[0].x, 0.25f);
    generator->render();
    // Set only after the second render; without it finishQueue below would wait forever on the
    // held completion.
    release.set_value();
    enginetest::finishQueue(*context);
}

// Draws one stamp of the given colour at the centre of a fresh generator and reads the centre pixel.
Bgra paintedCentre(KRContext& context, std::shared_ptr<BrushDisplaceGenerator> generator, float3 colour) {
    // An empty frame is drawn first so that the stamp queued afterwards is drawn by the second
    // frame.
    generator->willRender();
    generator->render();
    generator->toRenderColors.push_back(colour);
    generator->addStamp({16, 16});
    generator->willRender();
    generator->render();
    enginetest::finishQueue(context);
    // Row 16, column 16 of the 32-wide output.
    return enginetest::readPixels(*generator->output)[16 * 32 + 16];
}

TEST_F(EditorCanvasDisplaceBrushTest, StampWritesItsFlowRecord) {
    // +x (direction 0.75) at full strength: flow (1, 0) -> red 1, green 0.5, stillness 0.
    const Bgra right = paintedCentre(*context, makeGenerator(), {0.75f, 1, 1});
    // Bgra is indexed blue, green, red, alpha, so [2] is red and [0] is the stillness channel; the
    // tolerance of 3 covers rounding and the blurred tip.
    EXPECT_NEAR(right[2], 255, 3);
    EXPECT_NEAR(right[1], 128, 3);
    EXPECT_NEAR(right[0], 0, 3);
    // Erasing stores the white "no motion" value.
    const Bgra erased = paintedCentre(*context, makeGenerator(), {0.75f, 0, 1});
    // A strength of 0 in the colour's second component writes plain white.
    EXPECT_EQ(erased, (Bgra{255, 255, 255, 255}));
}

TEST_F(EditorCanvasDisplaceBrushTest, DirectionOneIsTheSameAngleAsZero) {
    // A stroke straight up (−y) gives exactly 1.0; it must flow like 0.0.
    const Bgra zero = paintedCentre(*context, makeGenerator(), {0.0f, 1, 1});
    const Bgra one = paintedCentre(*context, makeGenerator(), {1.0f, 1, 1});
    // Every channel must match within one step, so 0.0 and 1.0 wrap to the same angle.
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(zero[static_cast<size_t>(c)], one[static_cast<size_t>(c)], 1) << "channel " << c;
    }
    EXPECT_NEAR(zero[1], 0, 3) << "flow towards −y";
}

} // namespace
