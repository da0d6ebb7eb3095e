#include "Editor/Canvas/RenderDisplaceImage.h"

#include "GpuTestSupport.h"
#include "Model/ManagedObjects.h"
#include "ModelTestSupport.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

// A provider that hands out a fixed texture (or none) and counts the calls it gets.
class CountingProvider : public KRTextureProvider {
public:
    std::shared_ptr<gpu::Texture> texture;
    int willRenderCalls = 0;
    int renderCalls = 0;
    std::shared_ptr<gpu::Texture> provideTexture() override { return texture; }
    void willRender() override { ++willRenderCalls; }
    void render() override { ++renderCalls; }
};

class EditorCanvasDisplaceNodeTest : public GpuTest {
protected:
    std::shared_ptr<RenderDisplaceImage> makeNode(int width, int height,
                                                  std::array<uint8_t, 4> rgba = {255, 0, 0, 255}) {
        std::vector<std::array<uint8_t, 4>> pixels(static_cast<size_t>(width * height), rgba);
        auto image = KRImage::make(context.get(), enginetest::makeImage(width, height, pixels),
                                   gpu::TextureUsage::unknown, true);
        return RenderDisplaceImage::make(image);
    }
    std::shared_ptr<gpu::Texture> solid(Bgra pixel) {
        return enginetest::makeTexture(*context, 1, 1, {pixel});
    }
};

TEST_F(EditorCanvasDisplaceNodeTest, ShaderFollowsMaskAndMap) {
    auto node = makeNode(2, 2);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->pipelineDescriptor.fragmentFunction, "fragment_texture_displace");
    struct Case {
        bool mask;
        bool map;
        const char* function;
    };
    const Case cases[] = {{false, false, "fragment_texture"},
                          {true, false, "fragment_texture_mask"},
                          {false, true, "fragment_texture_displace"},
                          {true, true, "fragment_texture_mask_displace"}};
    for (const auto& c : cases) {
        node->maskTexture = c.mask ? solid({255, 255, 255, 255}) : nullptr;
        node->displaceTexture = c.map ? solid({255, 128, 255, 255}) : nullptr;
        node->setPipelineDescriptor();
        EXPECT_EQ(node->pipelineDescriptor.fragmentFunction, c.function);
    }
}

TEST_F(EditorCanvasDisplaceNodeTest, ProviderFeedsTheMapWhileVisible) {
    auto node = makeNode(2, 2);
    auto provider = std::make_shared<CountingProvider>();
    node->displaceTextureProvider = provider;
    auto target = enginetest::makeTarget(*context, 2, 2);

    node->isVisible = false;
    enginetest::renderFrame(*context, *node, target);
    EXPECT_EQ(provider->willRenderCalls, 1);
    EXPECT_EQ(provider->renderCalls, 0);

    node->isVisible = true;
    provider->texture = solid({255, 128, 255, 255});
    enginetest::renderFrame(*context, *node, target);
    EXPECT_EQ(provider->renderCalls, 1);
    EXPECT_EQ(node->displaceTexture, provider->texture);

    // No texture from the provider keeps the previous map.
    auto previous = provider->texture;
    provider->texture = nullptr;
    enginetest::renderFrame(*context, *node, target);
    EXPECT_EQ(node->displaceTexture, previous);

    // A stored image detaches the provider.
    node->setDisplaceImage(enginetest::makeImage(1, 1, {{255, 255, 255, 255}}));
    EXPECT_FALSE(node->displaceTextureProvider);
    ASSERT_TRUE(node->displaceTexture);
    EXPECT_NE(node->displaceTexture, previous);
    node->setDisplaceImage(nullptr);
    EXPECT_FALSE(node->displaceTexture);
}

// What the layer shader computes, on the processor: two copies of the picture flow along the map half a loop
// apart and cross-fade. The picture varies along x only; the sampler filters linearly and mirrors at edges.
std::vector<float> referenceRow(const std::vector<float>& picture, float flowTexels, float phase) {
    const auto width = static_cast<int>(picture.size());
    const auto texel = [&](int i) {
        const int period = 2 * width;
        int m = ((i % period) + period) % period;
        return picture[static_cast<size_t>(m < width ? m : period - 1 - m)];
    };
    const auto sample = [&](float x) {
        const float f = x - 0.5f;
        const int i = static_cast<int>(std::floor(f));
        const float w = f - static_cast<float>(i);
        return texel(i) * (1 - w) + texel(i + 1) * w;
    };
    std::vector<float> row;
    for (int x = 0; x < width; ++x) {
        const float centre = static_cast<float>(x) + 0.5f;
        const float t1 = phase - std::floor(phase);
        const float t2 = (phase + 0.5f) - std::floor(phase + 0.5f);
        const float w1 = 1 - std::abs(2 * t1 - 1);
        row.push_back(sample(centre - flowTexels * (t1 - 0.5f)) * w1 +
                      sample(centre - flowTexels * (t2 - 0.5f)) * (1 - w1));
    }
    return row;
}

// 100 x 4: black on the left half, white on the right. A map flowing along +x at full strength moves the
// picture by up to 0.08 of its width (8 texels) over a loop.
class EditorCanvasDisplaceRowTest : public EditorCanvasDisplaceNodeTest {
protected:
    static constexpr int kWidth = 100;

    void SetUp() override {
        EditorCanvasDisplaceNodeTest::SetUp();
        std::vector<std::array<uint8_t, 4>> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t v = x < kWidth / 2 ? 0 : 255;
                pixels.push_back({v, v, v, 255});
            }
        }
        for (int x = 0; x < kWidth; ++x) {
            picture.push_back(x < kWidth / 2 ? 0.0f : 1.0f);
        }
        node = RenderDisplaceImage::make(KRImage::make(
            context.get(), enginetest::makeImage(kWidth, 4, pixels), gpu::TextureUsage::unknown, true));
        ASSERT_TRUE(node);
        node->viewportPixelSize = float2{kWidth, 4};
        node->updateViewport();
    }

    // Draws the node at the phase and compares its second row with the expected one, away from the ends.
    void expectRow(float phase, const std::vector<float>& expected) {
        SCOPED_TRACE(phase);
        node->animateBy = phase;
        auto target = enginetest::makeTarget(*context, kWidth, 4);
        enginetest::renderFrame(*context, *node, target, {0, 0, 0, 1});
        const auto pixelsOut = enginetest::readPixels(*target);
        int mismatches = 0;
        for (int x = 10; x < kWidth - 10; ++x) {
            const float got = pixelsOut[static_cast<size_t>(kWidth + x)][1] / 255.0f;
            if (std::abs(got - expected[static_cast<size_t>(x)]) > 4.0f / 255.0f) {
                ++mismatches;
                ADD_FAILURE() << "x " << x << ": " << got << " expected " << expected[static_cast<size_t>(x)];
            }
            if (mismatches > 5) {
                break;
            }
        }
    }

    std::vector<float> picture;
    std::shared_ptr<RenderDisplaceImage> node;
};

TEST_F(EditorCanvasDisplaceRowTest, DisplacedLayerMatchesTheReferenceAtEachPhase) {
    // Map RGB (1, 0.5, 0): direction +x, no stillness.
    node->displaceTexture = solid({0, 128, 255, 255});
    for (float phase : {0.0f, 0.125f, 0.25f, 0.5f, 0.75f}) {
        expectRow(phase, referenceRow(picture, 8.0f, phase));
    }
}

// A stored map moves the picture unless its stillness (blue) is full everywhere.
TEST_F(EditorCanvasDisplaceRowTest, StoredMapMovesThePictureUnlessItIsStillEverywhere) {
    node->setDisplaceImage(quorbel::graphics::Image::filled(50, 2, {255, 128, 0, 255}));
    expectRow(0.25f, referenceRow(picture, 8.0f, 0.25f));
    node->setDisplaceImage(quorbel::graphics::Image::filled(50, 2, {255, 128, 255, 255}));
    expectRow(0.25f, picture);
}

TEST_F(EditorCanvasDisplaceNodeTest, AdjustmentSettingsKeepOneFilterWithTheLastValues) {
    modeltest::TempHome home;
    auto store = modeltest::projectsContainer(home.path())->viewContext();
    auto node = makeNode(2, 2);
    auto settings = AdjustmentSettingsМО::make(store);
    ASSERT_TRUE(settings);
    settings->setHue(0.1f);
    node->applyAdjustmentSettings(settings.get());
    settings->setHue(0.7f);
    settings->setBrightness(0.3f);
    settings->setOpacity(0.25f);
    settings->setBlending(12);
    node->applyAdjustmentSettings(settings.get());
    const auto filters = node->filters->findFilters(
        [](const KRFilter& f) { return dynamic_cast<const ColorAdjustmentsFilter*>(&f) != nullptr; });
    ASSERT_EQ(filters.size(), 1u);
    const auto& filter = static_cast<const ColorAdjustmentsFilter&>(*filters[0]);
    EXPECT_EQ(filter.hue(), 0.7f);
    EXPECT_EQ(filter.brightness(), 0.3f);
    EXPECT_EQ(node->alpha(), 0.25f);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::normal);
    settings->setBlending(7);
    node->applyAdjustmentSettings(settings.get());
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::multiply);
    // Absent settings change nothing.
    node->applyAdjustmentSettings(nullptr);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::multiply);
}

} // namespace
