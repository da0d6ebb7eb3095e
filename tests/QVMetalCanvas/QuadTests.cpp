/*
 * Tests RenderQuad: a new quad's default corners, vertex buffer and pipeline descriptor, the
 * deferred upload of blending changes, aspect fit and fill, the inclusive hit test, and the fixed
 * order of drawing steps. It also checks pixel output for position, opacity and straight versus
 * premultiplied textures. The GPU tests render through the shared renderFrame helper into small
 * targets and read the BGRA bytes back.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "QVMetalCanvas/RenderQuad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

class QVMetalCanvasQuadTest : public GpuTest {
protected:
    // Quads and roots are built on the fixture's context, so SetUp must have run first.
    std::shared_ptr<RenderQuad> makeQuad(float2 size) {
        return std::make_shared<RenderQuad>(context.get(), size);
    }

    std::shared_ptr<RenderNode> makeRoot(float2 viewport) {
        auto root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = viewport;
        return root;
    }
};

TEST_F(QVMetalCanvasQuadTest, NewQuadCornersRecordAndDescriptor) {
    auto quad = makeQuad({200, 100});
    // Corners run clockwise from the origin with matching UVs; the default colours are red, green,
    // blue and white.
    const std::array<float2, 4> positions{float2{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    const std::array<float2, 4> uvs{float2{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::array<float4, 4> colors{float4{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad->vertices[i].position, positions[i]);
        EXPECT_EQ(quad->vertices[i].texturePosition, uvs[i]);
        EXPECT_EQ(quad->vertices[i].color, colors[i]);
    }
    ASSERT_TRUE(quad->vertexBuffer);
    // 128 bytes is 4 vertices of 32 bytes each, and the memcmp below shows the buffer is a byte
    // copy of the vertices array.
    ASSERT_EQ(quad->vertexBuffer->length(), 128u);
    EXPECT_EQ(std::memcmp(quad->vertexBuffer->contents(), quad->vertices.data(), 128), 0);
    EXPECT_EQ(quad->alpha(), 1.0f);
    EXPECT_EQ(quad->blendingMode(), KRBlendingMode::normal);
    EXPECT_FALSE(quad->premultipliedAlpha());
    EXPECT_EQ(quad->pipelineDescriptor.vertexFunction, "vertex_default");
    EXPECT_EQ(quad->pipelineDescriptor.fragmentFunction, "fragment_default");
    EXPECT_FALSE(quad->pipelineDescriptor.sampleCount.has_value());
}

TEST_F(QVMetalCanvasQuadTest, BlendingChangesReachTheGpuOnceAtUpdate) {
    auto quad = makeQuad({10, 10});
    quad->update();
    auto uploaded = quad->fragmentBuffer;
    // Several changes between updates collapse into one pending upload.
    quad->setAlpha(0.25f);
    quad->setAlpha(0.75f);
    quad->setBlendingMode(KRBlendingMode::hardMix);
    EXPECT_EQ(quad->blendingMode(), KRBlendingMode::hardMix);
    // hardMix is stored as 12 in the local record as soon as it is set.
    EXPECT_EQ(quad->fragmentBlending.blendingMode, 12);
    EXPECT_TRUE(quad->hasPendingFragmentUpdates);
    // The uploaded record keeps the alpha from the earlier update, 1.0, until the next update.
    EXPECT_EQ(quad->uploadedFragmentBlending().alpha, 1.0f);

    quad->update();
    EXPECT_FALSE(quad->hasPendingFragmentUpdates);
    // Draws take the record inline, so the buffer is rewritten in place rather than made anew per change.
    ASSERT_EQ(quad->fragmentBuffer, uploaded);
    FragmentBlending stored;
    std::memcpy(static_cast<void*>(&stored), quad->fragmentBuffer->contents(), 7);
    EXPECT_EQ(stored.alpha, 0.75f);
    EXPECT_EQ(stored.blendingMode, 12);
    EXPECT_FALSE(stored.premultipliedAlpha);
    EXPECT_EQ(quad->uploadedFragmentBlending().alpha, 0.75f);

    auto settled = quad->fragmentBuffer;
    // With nothing pending, another update keeps the same buffer.
    quad->update();
    EXPECT_EQ(quad->fragmentBuffer, settled);
}

TEST_F(QVMetalCanvasQuadTest, AspectFitAndFillCentreTheQuad) {
    struct Case {
        bool fill;
        float2 topLeft;
        float2 bottomRight;
    };
    // Fitting 3000x4000 into 1080x1920: fit uses min(0.36, 0.48) = 0.36, giving 1080x1440 placed
    // 240 down; fill uses 0.48, giving 1440x1920 placed 180 to the left. The 30 degree rotation
    // set first shows in neither result.
    for (const auto& c : {Case{false, {0, 240}, {1080, 1680}}, Case{true, {-180, 0}, {1260, 1920}}}) {
        auto quad = makeQuad({3000, 4000});
        quad->setTransform(float3x3RotationDegrees(30));
        c.fill ? quad->aspectFill({1080, 1920}) : quad->aspectFit({1080, 1920});
        const float3 a = quad->anchoredTransform() * float3{0, 0, 1};
        const float3 b = quad->anchoredTransform() * float3{3000, 4000, 1};
        EXPECT_NEAR(a.x, c.topLeft.x, 1e-2f);
        EXPECT_NEAR(a.y, c.topLeft.y, 1e-2f);
        EXPECT_NEAR(b.x, c.bottomRight.x, 1e-2f);
        EXPECT_NEAR(b.y, c.bottomRight.y, 1e-2f);
    }
    // A zero-width quad is not scaled, so its transform stays the identity.
    auto empty = makeQuad({0, 10});
    empty->aspectFit({100, 100});
    EXPECT_EQ(empty->transform(), float3x3Identity());
}

TEST_F(QVMetalCanvasQuadTest, ContainsIncludesEdges) {
    auto quad = makeQuad({100, 50});
    struct Case {
        float x, y;
        bool inside;
    };
    // Both the far corner (100, 50) and the origin count as inside; 0.01 beyond any edge does not.
    for (const auto& c : {Case{100, 50, true}, Case{0, 0, true}, Case{100.01f, 10, false},
                          Case{-0.01f, 10, false}, Case{50, 50.01f, false}}) {
        EXPECT_EQ(quad->contains({c.x, c.y, 1}), c.inside) << c.x << "," << c.y;
    }
    // After a move by (100, 50), the far corner is at (200, 100), and x 99 lies left of the new
    // left edge.
    quad->setTransform(float3x3Translation(100, 50));
    EXPECT_TRUE(quad->contains({200, 100, 1}));
    EXPECT_FALSE(quad->contains({99, 60, 1}));
}

// Records the drawing steps, replacing only the fragment step.
class StepRecordingQuad : public RenderQuad {
public:
    using RenderQuad::RenderQuad;
    std::vector<std::string> steps;
    // Each override logs its name and then calls the base, so the drawing itself is unchanged.
    void setPipelineDescriptor() override {
        steps.push_back("descriptor");
        RenderQuad::setPipelineDescriptor();
    }
    void setPipelineState(gpu::RenderCommandEncoder& e) override {
        steps.push_back("pipeline");
        RenderQuad::setPipelineState(e);
    }
    void setVertexResources(gpu::RenderCommandEncoder& e) override {
        steps.push_back("vertex");
        RenderQuad::setVertexResources(e);
    }
    void setSamplerState(gpu::RenderCommandEncoder& e) override {
        steps.push_back("sampler");
        RenderQuad::setSamplerState(e);
    }
    void setFragmentResources(gpu::RenderCommandEncoder& e) override {
        steps.push_back("own fragment");
        RenderQuad::setFragmentResources(e);
    }
    void drawPrimitives(gpu::RenderCommandEncoder& e) override {
        steps.push_back("draw");
        RenderQuad::drawPrimitives(e);
    }
};

TEST_F(QVMetalCanvasQuadTest, StepsRunInFixedOrderAndInvisibleQuadsSkipThem) {
    auto root = makeRoot({4, 4});
    auto quad = std::make_shared<StepRecordingQuad>(context.get(), float2{4, 4});
    auto child = std::make_shared<StepRecordingQuad>(context.get(), float2{4, 4});
    root->addChild(quad);
    quad->addChild(child);
    auto target = enginetest::makeTarget(*context, 4, 4);
    enginetest::renderFrame(*context, *root, target);
    // The same six steps run in this order for both a parent and its child.
    const std::vector<std::string> expected{"descriptor", "pipeline",     "vertex",
                                            "sampler",    "own fragment", "draw"};
    EXPECT_EQ(quad->steps, expected);
    EXPECT_EQ(child->steps, expected);

    quad->steps.clear();
    child->steps.clear();
    // Hiding the parent skips its whole subtree, child included.
    quad->isVisible = false;
    enginetest::renderFrame(*context, *root, target);
    EXPECT_TRUE(quad->steps.empty());
    EXPECT_TRUE(child->steps.empty());
}

TEST_F(QVMetalCanvasQuadTest, UntexturedQuadLandsWhereTheWorldMatrixPutsIt) {
    // A 2x1 quad moved by (1, 2) in a 4x4 target: viewport (0, 0) is texel row 0.
    auto root = makeRoot({4, 4});
    auto quad = makeQuad({2, 1});
    quad->setTransform(float3x3Translation(1, 2));
    root->addChild(quad);
    auto target = enginetest::makeTarget(*context, 4, 4);
    enginetest::renderFrame(*context, *root, target);
    const auto pixels = enginetest::readPixels(*target);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The quad spans x 1 to 3 and y 2 to 3, covering texels (1, 2) and (2, 2); pixels are
            // indexed as y * 4 + x.
            const bool covered = y == 2 && (x == 1 || x == 2);
            EXPECT_EQ(pixels[y * 4 + x][3], covered ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(QVMetalCanvasQuadTest, OpacityScalesTheCornerColours) {
    auto root = makeRoot({2, 2});
    auto quad = makeQuad({2, 2});
    root->addChild(quad);
    auto target = enginetest::makeTarget(*context, 2, 2);
    // An opaque black clear keeps every pixel's alpha at 255 in both frames.
    enginetest::renderFrame(*context, *root, target, {0, 0, 0, 1});
    const auto opaque = enginetest::readPixels(*target);
    quad->setAlpha(0.5f);
    enginetest::renderFrame(*context, *root, target, {0, 0, 0, 1});
    const auto half = enginetest::readPixels(*target);
    for (size_t i = 0; i < opaque.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // Half opacity halves each colour channel against black, give or take one step of
            // rounding.
            EXPECT_NEAR(half[i][c], opaque[i][c] * 0.5, 1.0) << "pixel " << i;
        }
        EXPECT_EQ(half[i][3], 255);
    }
}

TEST_F(QVMetalCanvasQuadTest, NonPremultipliedTextureIsMultipliedByItsAlpha) {
    // Stored straight (not premultiplied): white at alpha 0.5 over transparent black gives premultiplied
    // grey.
    auto root = makeRoot({1, 1});
    auto image = std::make_shared<RenderImage>(context.get(), float2{1, 1});
    image->texture = enginetest::makeTexture(*context, 1, 1, {Bgra{255, 255, 255, 128}});
    image->textureProvider = nullptr;
    root->addChild(image);
    auto target = enginetest::makeTarget(*context, 1, 1);
    enginetest::renderFrame(*context, *root, target);
    // Straight white at alpha 128 is multiplied by 128/255, so blue comes out near 128.
    const auto straight = enginetest::readPixels(*target)[0];
    EXPECT_NEAR(straight[0], 128, 1);
    EXPECT_NEAR(straight[3], 128, 1);

    // Once marked premultiplied, the stored colour is used as is, so blue stays at 255.
    image->setPremultipliedAlpha(true);
    enginetest::renderFrame(*context, *root, target);
    const auto premultiplied = enginetest::readPixels(*target)[0];
    EXPECT_NEAR(premultiplied[0], 255, 1);
    EXPECT_NEAR(premultiplied[3], 128, 1);
}

} // namespace
