/*
 * Checks GPU shader functions by drawing into small targets and reading the BGRA pixels back.
 * DisplacedImage extends RenderImage: it picks a displacement fragment function and adds a
 * displacement map and a phase on top of the base fragment resources. The fixture draws a 64x64
 * striped picture through that node with a one-texel map. It then compares the result with the
 * still stripes. The instanced test encodes a render pass by hand and draws two instances of a
 * quad. It checks where each stamp lands and what each writes.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/RenderImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

// An image node that also binds a displacement map and a loop phase, the way the application's layer
// node feeds the displacement functions.
class DisplacedImage : public RenderImage {
public:
    using RenderImage::RenderImage;
    std::shared_ptr<gpu::Texture> displacement;
    float phase = 0;
    // Chooses the masked variant only when maskTexture is set.
    void setPipelineDescriptor() override {
        pipelineDescriptor.fragmentFunction =
            maskTexture ? "fragment_texture_mask_displace" : "fragment_texture_displace";
    }
    // Base resources are bound first, then the map at texture index 2 and the phase as bytes at
    // buffer index 1. These indices must match what the displacement functions declare.
    void setFragmentResources(gpu::RenderCommandEncoder& encoder) override {
        RenderImage::setFragmentResources(encoder);
        encoder.setFragmentTexture(displacement, 2);
        encoder.setFragmentBytes(&phase, sizeof(phase), 1);
    }
};

class QVMetalCanvasShaderFunctionTest : public GpuTest {
protected:
    // With 8-pixel stripes, a 64-pixel side holds eight stripes, four black and four white.
    static constexpr size_t kSize = 64;
    // Vertical stripes 8 pixels wide, alternating black and white.
    std::vector<Bgra> stripes() const {
        std::vector<Bgra> pixels;
        for (size_t y = 0; y < kSize; ++y) {
            for (size_t x = 0; x < kSize; ++x) {
                // x / 8 gives the stripe number: x = 0..7 is stripe 0 (black), x = 8..15 is stripe
                // 1 (white).
                const uint8_t v = (x / 8) % 2 ? 255 : 0;
                pixels.push_back({v, v, v, 255});
            }
        }
        return pixels;
    }

    // Node and viewport both measure kSize, so each texel falls on one target pixel and an
    // undisplaced draw reproduces stripes() exactly.
    std::vector<Bgra> drawDisplaced(Bgra mapColour, float phase, bool withMask) {
        auto root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = {kSize, kSize};
        auto node = std::make_shared<DisplacedImage>(context.get(), float2{kSize, kSize});
        node->textureProvider = nullptr;
        node->texture = enginetest::makeTexture(*context, kSize, kSize, stripes());
        // The stripes are opaque, so premultiplied and straight alpha hold the same bytes.
        node->setPremultipliedAlpha(true);
        // A 1x1 map gives every pixel the same displacement record.
        node->displacement = enginetest::makeTexture(*context, 1, 1, {mapColour});
        node->phase = phase;
        if (withMask) {
            // An opaque white mask hides nothing, so the masked function must match the unmasked
            // one.
            node->maskTexture = enginetest::makeTexture(*context, 1, 1, {Bgra{255, 255, 255, 255}});
        }
        root->addChild(node);
        auto target = enginetest::makeTarget(*context, kSize, kSize);
        enginetest::renderFrame(*context, *root, target);
        return enginetest::readPixels(*target);
    }
};

// The map's encoding: direction (0.5 + 0.5 cos, 0.5 + 0.5 sin) in red and green, stillness in blue.
Bgra flowRecord(float angle, float strength) {
    // Rounds to the nearest byte: 0.5 gives 127.5, which lround makes 128.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
    // Bgra is blue, green, red, alpha. Angle 0 at strength 1 gives {0, 128, 255, 255}, and angle
    // pi/2 gives {0, 255, 128, 255}.
    return {q(1 - strength), q(0.5f + 0.5f * std::sin(angle)), q(0.5f + 0.5f * std::cos(angle)), 255};
}

// A white record has blue 255, i.e. stillness 1, so no phase should move the picture.
TEST_F(QVMetalCanvasShaderFunctionTest, WhiteMapOrPhaseZeroLeavesThePictureInPlace) {
    for (bool withMask : {false, true}) {
        EXPECT_EQ(drawDisplaced({255, 255, 255, 255}, 0.3f, withMask), stripes());
        // At phase 0 the visible copy is the undisplaced one, whatever the map says.
        EXPECT_EQ(drawDisplaced(flowRecord(0, 1), 0.0f, withMask), stripes());
    }
}

TEST_F(QVMetalCanvasShaderFunctionTest, FlowMovesThePictureAlongTheMapDirection) {
    // Full strength to the right (+x): the picture flows right, so the pixels differ from the still picture,
    // while a flow along y leaves vertical stripes unchanged.
    const auto moved = drawDisplaced(flowRecord(0, 1), 0.25f, false);
    EXPECT_NE(moved, stripes());
    // The angle is pi/2, so red stays 128 and green goes to 255. Vertical stripes are constant
    // along y, so moving them that way cannot change a pixel beyond rounding.
    const auto alongStripes = drawDisplaced(flowRecord(1.5707964f, 1), 0.25f, false);
    for (size_t i = 0; i < alongStripes.size(); ++i) {
        // The stripes are grey, so checking channel 0 (blue) is enough. The tolerance of 2 allows
        // for filtering.
        EXPECT_NEAR(alongStripes[i][0], stripes()[i][0], 2) << i;
    }
}

// A 4x4 quad on a 16x16 target: the identity stamp covers pixels 0..3 and the translated one
// covers 8..11. So (1, 1) lies in the first, (9, 9) in the second and (5, 5) between them.
TEST_F(QVMetalCanvasShaderFunctionTest, InstancedStampsArePlacedAndColouredPerInstance) {
    const size_t size = 16;
    auto target = enginetest::makeTarget(*context, size, size);
    auto brush = enginetest::makeTexture(*context, 1, 1, {Bgra{0, 0, 0, 255}});
    auto quad = std::make_shared<RenderQuad>(context.get(), float2{4, 4});
    // Two stamps: at (0, 0) and at (8, 8).
    const float3x3 transforms[2] = {float3x3Identity(), float3x3Translation(8, 8)};
    auto transformBuffer = context->device->makeBuffer(transforms, sizeof(transforms));
    // Direction 0.75 (pointing along +x), drawing, strength 0.5; then an erasing stamp.
    const float4 colours[2] = {{0.75f, 1, 0.5f, 0}, {0.25f, 0, 1, 0}};
    auto colourBuffer = context->device->makeBuffer(colours, sizeof(colours));
    const FragmentBlending blending{1.0f, 0, true, 0};
    const float2 targetSize{static_cast<float>(size), static_cast<float>(size)};

    for (const char* vertex : {"vertex_default_instanced", "vertex_brush_displace_instanced"}) {
        const bool displace = std::string(vertex) == "vertex_brush_displace_instanced";
        auto pipeline = context->pipelineStates->renderPipelineState(
            {vertex, displace ? "fragment_brush_displace" : "fragment_texture", 1});
        ASSERT_TRUE(pipeline);
        auto commandBuffer = context->commandQueue->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
        // A transparent clear means alpha 0 can only remain where no stamp drew.
        pass.colorAttachments[0].clearColor = {0, 0, 0, 0};
        pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
        auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        // The vertex slots are 0 for the quad's vertices, 1 for the target size, 2 for the
        // per-instance transforms and 3 for the per-instance colours.
        encoder->setVertexBuffer(quad->vertexBuffer, 0, 0);
        encoder->setVertexBytes(&targetSize, sizeof(targetSize), 1);
        encoder->setVertexBuffer(transformBuffer, 0, 2);
        encoder->setVertexBuffer(colourBuffer, 0, 3);
        encoder->setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
        encoder->setFragmentBytes(&blending, sizeof(blending), 0);
        encoder->setFragmentTexture(brush, 0);
        // Six indices draw the quad's two triangles, and the final 2 is the instance count.
        encoder->drawIndexedPrimitives(gpu::PrimitiveType::triangle, 6, gpu::IndexType::uint16,
                                       context->buffers->common->quadIndexBuffer, 0, 2);
        encoder->endEncoding();
        commandBuffer->commit();
        // Waiting lets readPixels see the finished pass.
        commandBuffer->waitUntilCompleted();

        const auto pixels = enginetest::readPixels(*target);
        const Bgra first = pixels[1 * size + 1];
        const Bgra second = pixels[9 * size + 9];
        EXPECT_EQ(pixels[5 * size + 5][3], 0) << vertex; // between the stamps
        EXPECT_EQ(first[3], 255);
        EXPECT_EQ(second[3], 255);
        if (displace) {
            // Drawing: direction +x gives (1, 0.5) in red and green and stillness 0.5; erasing writes white.
            EXPECT_NEAR(first[2], 255, 1);
            EXPECT_NEAR(first[1], 128, 1);
            EXPECT_NEAR(first[0], 128, 1);
            EXPECT_EQ(second, (Bgra{255, 255, 255, 255}));
        } else {
            // The plain pair draws the brush's black texel unchanged, so the per-instance colour
            // does not show.
            EXPECT_EQ(first, (Bgra{0, 0, 0, 255}));
        }
    }
}

} // namespace
