/*
 * Checks how KRImage uploads premultiplied RGBA images into BGRA textures, covering row order,
 * flipping, usage flags, point scale and sizes that fail. It then checks RenderImage drawing
 * through the GpuTest fixture: a texture taken from a KRImage, a mask that switches the fragment
 * function, and the order and visibility rules for pulling textures from providers.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"

#include <gtest/gtest.h>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

class QVMetalCanvasImageTest : public GpuTest {};

TEST_F(QVMetalCanvasImageTest, UploadsPremultipliedBgraTopRowFirst) {
    // Red then blue in RGBA; the texture stores each pixel as B, G, R, A, so red reads back as {0,
    // 0, 255, 255}.
    auto image =
        KRImage::make(context.get(), enginetest::makeImage(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}),
                      gpu::TextureUsage::unknown, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(enginetest::readPixels(*image->texture),
              (std::vector<Bgra>{{0, 0, 255, 255}, {255, 0, 0, 255}}));
    EXPECT_EQ(image->size, (float2{2, 1}));
    EXPECT_TRUE(image->premultipliedAlpha);
    EXPECT_EQ(image->provideTexture(), image->texture);

    // With the premultiplied flag set, grey 128 at alpha 128 is stored unchanged rather than
    // scaled a second time.
    auto translucent = KRImage::make(context.get(), enginetest::makeImage(1, 1, {{128, 128, 128, 128}}),
                                     gpu::TextureUsage::unknown, true);
    EXPECT_EQ(enginetest::readPixels(*translucent->texture)[0], (Bgra{128, 128, 128, 128}));
}

TEST_F(QVMetalCanvasImageTest, FlipPutsTheBottomRowFirst) {
    const auto picture = enginetest::makeImage(1, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    const Bgra red{0, 0, 255, 255}, blue{255, 0, 0, 255};
    // The fifth argument selects flipping; picture has red on its top row and blue below it.
    auto upright = KRImage::make(context.get(), picture, gpu::TextureUsage::unknown, true, false);
    auto flipped = KRImage::make(context.get(), picture, gpu::TextureUsage::unknown, true, true);
    EXPECT_EQ(enginetest::readPixels(*upright->texture), (std::vector<Bgra>{red, blue}));
    EXPECT_EQ(enginetest::readPixels(*flipped->texture), (std::vector<Bgra>{blue, red}));
}

TEST_F(QVMetalCanvasImageTest, UsageIsTheDefaultOrTheGivenFlags) {
    const auto picture = enginetest::makeImage(1, 1, {{1, 2, 3, 255}});
    const auto all =
        gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | gpu::TextureUsage::renderTarget;
    // With the fourth argument true, the given flags are ignored and the usage is unknown; with
    // false, the flags pass through.
    EXPECT_EQ(KRImage::make(context.get(), picture, all, true)->texture->usage(), gpu::TextureUsage::unknown);
    EXPECT_EQ(KRImage::make(context.get(), picture, all, false)->texture->usage(), all);
}

TEST_F(QVMetalCanvasImageTest, PointSizeDecidesThePixelSize) {
    // Two pixels per point: the 4x2 stored pixels become a 2x1 texture.
    auto dense =
        enginetest::makeImage(4, 2, std::vector<std::array<uint8_t, 4>>(8, {10, 20, 30, 255}))->withScale(2);
    auto image = KRImage::make(context.get(), dense, gpu::TextureUsage::unknown, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size, (float2{2, 1}));
    // Resampling may move a channel by one, hence the tolerance; byte 0 is blue (30) and byte 2 is
    // red (10).
    for (const auto& p : enginetest::readPixels(*image->texture)) {
        EXPECT_NEAR(p[0], 30, 1);
        EXPECT_NEAR(p[2], 10, 1);
    }
}

TEST_F(QVMetalCanvasImageTest, ImagesWithoutAUsableSizeFailCleanly) {
    // Below one point, no image at all, and wider than any texture the device makes.
    auto tiny = enginetest::makeImage(1, 1, {{1, 2, 3, 255}})->withScale(4);
    // One pixel at scale 4 is 0.25 of a point, so make returns null.
    EXPECT_EQ(KRImage::make(context.get(), tiny, gpu::TextureUsage::unknown, true), nullptr);
    EXPECT_EQ(KRImage::make(context.get(), nullptr, gpu::TextureUsage::unknown, true), nullptr);
    // 8192 pixels at scale 0.25 come to 32768 points.
    auto wide = enginetest::makeImage(8192, 1, std::vector<std::array<uint8_t, 4>>(8192, {1, 2, 3, 255}))
                    ->withScale(0.25);
    EXPECT_EQ(KRImage::make(context.get(), wide, gpu::TextureUsage::unknown, true), nullptr);
}

// A provider whose texture and calls the test controls.
class ScriptedProvider : public KRTextureProvider {
public:
    // Returned as is by each provideTexture call; null lets a test check that the node keeps its
    // previous texture.
    std::shared_ptr<gpu::Texture> next;
    // Each callback appends its name here, in call order.
    std::vector<std::string> calls;
    std::shared_ptr<gpu::Texture> provideTexture() override {
        calls.push_back("provide");
        return next;
    }
    void willRender() override { calls.push_back("willRender"); }
    void render() override { calls.push_back("render"); }
};

class QVMetalCanvasImageNodeTest : public GpuTest {
protected:
    std::shared_ptr<RenderNode> root;
    std::shared_ptr<gpu::Texture> target;
    // Each test gets a root with a 4x4 viewport and a matching single-sample target.
    void SetUp() override {
        GpuTest::SetUp();
        root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = {4, 4};
        target = enginetest::makeTarget(*context, 4, 4);
    }
};

TEST_F(QVMetalCanvasImageNodeTest, NodeFromImageDrawsItThroughItsChain) {
    auto picture = KRImage::make(
        context.get(),
        enginetest::makeImage(640, 480, std::vector<std::array<uint8_t, 4>>(640 * 480, {0, 255, 0, 255})),
        gpu::TextureUsage::unknown, true);
    auto node = std::make_shared<RenderImage>(picture);
    EXPECT_EQ(node->size(), (float2{640, 480}));
    EXPECT_TRUE(node->premultipliedAlpha());
    EXPECT_EQ(node->pipelineDescriptor.fragmentFunction, "fragment_texture");
    // Before any frame, the provider is the node's filter chain and no texture has been pulled
    // yet.
    EXPECT_EQ(node->textureProvider, node->filters);
    EXPECT_EQ(node->texture, nullptr);

    // Scaling by 4/640 and 4/480 maps the 640x480 quad onto the whole 4x4 viewport, so every
    // target pixel must come out green.
    node->setTransform(float3x3Scale(4.0f / 640, 4.0f / 480));
    root->addChild(node);
    enginetest::renderFrame(*context, *root, target);
    // Rendering pulls the texture through the chain, which hands back the KRImage's own texture.
    EXPECT_EQ(node->texture, picture->texture);
    for (const auto& p : enginetest::readPixels(*target)) {
        EXPECT_EQ(p, (Bgra{0, 255, 0, 255}));
    }
}

TEST_F(QVMetalCanvasImageNodeTest, MaskSelectsTheMaskedFunctionAndHidesWhereBlack) {
    auto node = std::make_shared<RenderImage>(context.get(), float2{4, 4});
    auto white = enginetest::makeTexture(*context, 1, 1, {Bgra{255, 255, 255, 255}});
    // Without a provider, the node draws the texture assigned to it directly.
    node->textureProvider = nullptr;
    node->texture = white;
    node->setPremultipliedAlpha(true);
    root->addChild(node);

    // Left half of the mask black (hidden), right half white (shown).
    node->maskTexture =
        enginetest::makeTexture(*context, 2, 1, {Bgra{0, 0, 0, 255}, Bgra{255, 255, 255, 255}});
    // The 2x1 mask is stretched over 4 columns, so columns 0 and 1 fall on black and columns 2 and
    // 3 on white; indices 0 and 3 are x 0 and x 3 of the top row.
    enginetest::renderFrame(*context, *root, target);
    EXPECT_EQ(node->pipelineDescriptor.fragmentFunction, "fragment_texture_mask");
    const auto masked = enginetest::readPixels(*target);
    enginetest::saveSnapshot("image_node_mask", *target);
    EXPECT_EQ(masked[0][3], 0);
    EXPECT_EQ(masked[3][3], 255);

    // Dropping the mask brings back the plain function at the next render.
    node->maskTexture = nullptr;
    enginetest::renderFrame(*context, *root, target);
    EXPECT_EQ(node->pipelineDescriptor.fragmentFunction, "fragment_texture");
    EXPECT_EQ(enginetest::readPixels(*target)[0][3], 255);
}

TEST_F(QVMetalCanvasImageNodeTest, ProvidersArePulledOnlyWhenVisibleAndNullKeepsTheLastTexture) {
    auto node = std::make_shared<RenderImage>(context.get(), float2{4, 4});
    auto colour = std::make_shared<ScriptedProvider>();
    auto mask = std::make_shared<ScriptedProvider>();
    node->textureProvider = colour;
    node->maskTextureProvider = mask;
    root->addChild(node);
    auto first = enginetest::makeTexture(*context, 1, 1, {Bgra{255, 255, 255, 255}});
    colour->next = first;
    mask->next = first;
    enginetest::renderFrame(*context, *root, target);
    // On a visible frame the colour provider sees willRender, then render, then provide.
    EXPECT_EQ(colour->calls, (std::vector<std::string>{"willRender", "render", "provide"}));
    EXPECT_EQ(node->maskTexture, first);

    // Providers that return null leave the node's last textures in place.
    colour->next = nullptr;
    mask->next = nullptr;
    enginetest::renderFrame(*context, *root, target);
    EXPECT_EQ(node->texture, first);
    EXPECT_EQ(node->maskTexture, first);

    colour->calls.clear();
    // An invisible node still gets willRender, but it is neither rendered nor asked for a texture.
    node->isVisible = false;
    enginetest::renderFrame(*context, *root, target);
    EXPECT_EQ(colour->calls, (std::vector<std::string>{"willRender"}));
}

} // namespace
