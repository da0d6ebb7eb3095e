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
#include <map>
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
        image = KRImage::make(context.get(), enginetest::makeImage(kWidth, 4, pixels),
                              gpu::TextureUsage::unknown, true);
        node = layer();
        ASSERT_TRUE(node);
    }

    std::shared_ptr<RenderDisplaceImage> layer() {
        auto made = RenderDisplaceImage::make(image);
        made->viewportPixelSize = float2{kWidth, 4};
        made->updateViewport();
        return made;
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
    std::shared_ptr<KRImage> image;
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

// A still map that is gone says nothing of the maps after it: a flowing map (a brush's, say) made where a
// freed still map lay moves the picture. A thousand layers free their still maps, then flowing maps are made
// until one lands at such an address (the first usually does) and is drawn by that layer.
TEST_F(EditorCanvasDisplaceRowTest, FlowingMapWhereAFreedStillMapLayMovesThePicture) {
    const auto still = quorbel::graphics::Image::filled(50, 2, {255, 128, 255, 255});
    std::vector<std::shared_ptr<RenderDisplaceImage>> layers;
    std::map<const gpu::Texture*, std::shared_ptr<RenderDisplaceImage>> layerOfFreedMap;
    for (int i = 0; i < 1000; ++i) {
        layers.push_back(layer());
        layers.back()->setDisplaceImage(still);
        layerOfFreedMap[layers.back()->displaceTexture.get()] = layers.back();
    }
    for (const auto& each : layers) {
        each->setDisplaceImage(nullptr);
    }
    std::vector<std::shared_ptr<gpu::Texture>> flowing;
    node = layers.front();
    for (int i = 0; i < 1000; ++i) {
        flowing.push_back(solid({0, 128, 255, 255}));
        if (const auto found = layerOfFreedMap.find(flowing.back().get()); found != layerOfFreedMap.end()) {
            node = found->second;
            break;
        }
    }
    node->displaceTexture = flowing.back();
    expectRow(0.25f, referenceRow(picture, 8.0f, 0.25f));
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

namespace {

// A 48 x 32 layer with a varied picture, a half-size map whose flow turns across it and a half-size mask
// that fades from hidden to shown, drawn at a moving phase into a target of `samples` samples per pixel.
// On a single-sampled target the node under test keeps a stored field while only the phase changes; every
// frame must show what a new node with the same state draws directly.
class EditorCanvasDisplaceFieldTest : public EditorCanvasDisplaceNodeTest {
protected:
    static constexpr int kWidth = 48;
    static constexpr int kHeight = 32;

    void SetUp() override {
        EditorCanvasDisplaceNodeTest::SetUp();
        context->options->sampleCount = samples;
        std::vector<std::array<uint8_t, 4>> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back({static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 8),
                                  static_cast<uint8_t>((x / 4 + y / 4) % 2 ? 230 : 20), 255});
            }
        }
        picture = KRImage::make(context.get(), enginetest::makeImage(kWidth, kHeight, pixels),
                                gpu::TextureUsage::unknown, true);
        std::vector<Bgra> flows;
        std::vector<Bgra> coverage;
        for (int y = 0; y < kHeight / 2; ++y) {
            for (int x = 0; x < kWidth / 2; ++x) {
                // BGRA: stillness, then y and x of the direction.
                flows.push_back({static_cast<uint8_t>(x * 4), static_cast<uint8_t>(40 + y * 10),
                                 static_cast<uint8_t>(250 - x * 6), 255});
                const auto shown = static_cast<uint8_t>(std::min(255, std::max(0, (x - 4) * 20)));
                coverage.push_back({shown, shown, shown, 255});
            }
        }
        map = enginetest::makeTexture(*context, kWidth / 2, kHeight / 2, flows,
                                      gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget);
        mask = enginetest::makeTexture(*context, kWidth / 2, kHeight / 2, coverage);
        node = layer();
    }

    std::shared_ptr<RenderDisplaceImage> layer() {
        auto made = RenderDisplaceImage::make(picture);
        made->viewportPixelSize = viewport;
        made->updateViewport();
        return made;
    }

    // The pixels `drawn` shows at the phase in a target of `size`, with the state of the test's node.
    std::vector<Bgra> frame(RenderDisplaceImage& drawn, float phase) {
        drawn.displaceTexture = map;
        drawn.maskTexture = mask;
        drawn.animateBy = phase;
        drawn.setTransform(transform);
        drawn.viewportPixelSize = viewport;
        drawn.updateViewport();
        auto target = enginetest::makeTarget(*context, targetSize.first, targetSize.second);
        if (samples > 1) {
            auto multisample =
                enginetest::makeTarget(*context, targetSize.first, targetSize.second, size_t(samples));
            enginetest::renderFrame(*context, drawn, multisample, {0, 0, 0, 1}, target);
        } else {
            enginetest::renderFrame(*context, drawn, target, {0, 0, 0, 1});
        }
        return enginetest::readPixels(*target);
    }

    // Draws the node twice at each of two phases; on a single-sampled target the field must serve from the
    // second draw of a state on.
    void expectFramesMatchDirectDrawing(const char* what) {
        SCOPED_TRACE(what);
        for (float phase : {0.3f, 0.3f, 0.65f}) {
            auto reference = layer();
            const auto expected = frame(*reference, phase);
            ASSERT_FALSE(reference->drewFromField());
            const auto got = frame(*node, phase);
            ASSERT_EQ(got.size(), expected.size());
            int mismatches = 0;
            for (size_t i = 0; i < got.size() && mismatches < 5; ++i) {
                for (int c = 0; c < 4; ++c) {
                    if (std::abs(got[i][c] - expected[i][c]) > 1) {
                        ADD_FAILURE() << "phase " << phase << " pixel " << i << " channel " << c << ": "
                                      << int(got[i][c]) << " expected " << int(expected[i][c]);
                        ++mismatches;
                    }
                }
            }
        }
        EXPECT_EQ(node->drewFromField(), samples == 1);
    }

    int samples = 1;
    std::shared_ptr<KRImage> picture;
    std::shared_ptr<gpu::Texture> map;
    std::shared_ptr<gpu::Texture> mask;
    std::shared_ptr<RenderDisplaceImage> node;
    float3x3 transform = float3x3Identity();
    float2 viewport{kWidth, kHeight};
    std::pair<size_t, size_t> targetSize{kWidth, kHeight};
};

// Each sample of a multisampled target is covered on its own, which one field value per pixel cannot stand
// for: there every frame reads the map and the mask.
class EditorCanvasDisplaceFieldSamplesTest : public EditorCanvasDisplaceFieldTest,
                                             public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        samples = GetParam();
        EditorCanvasDisplaceFieldTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(SampleCounts, EditorCanvasDisplaceFieldSamplesTest, ::testing::Values(1, 4));

TEST_P(EditorCanvasDisplaceFieldSamplesTest, StoredFieldFollowsEveryChangeOfMapMaskPlaceAndTarget) {
    expectFramesMatchDirectDrawing("first frames");

    // The map painted in place, as a brush does: a pass over it with another flow.
    {
        auto commandBuffer = context->commandQueue->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = map;
        pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
        pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
        pass.colorAttachments[0].clearColor = {0.1, 0.9, 0.2, 1};
        commandBuffer->makeRenderCommandEncoder(pass)->endEncoding();
        commandBuffer->commit();
    }
    expectFramesMatchDirectDrawing("map painted");

    // The mask's pixels put back in place, as undo does.
    std::vector<Bgra> restored(static_cast<size_t>(kWidth / 2 * kHeight / 2), Bgra{0, 0, 0, 255});
    for (size_t i = 0; i < restored.size(); i += 3) {
        restored[i] = {255, 255, 255, 255};
    }
    mask->replace(gpu::Region::make2D(0, 0, kWidth / 2, kHeight / 2), 0, restored.data(), kWidth / 2 * 4);
    expectFramesMatchDirectDrawing("mask restored");

    // Another mask texture, as loading does.
    mask = enginetest::makeTexture(*context, 2, 1, {Bgra{255, 255, 255, 255}, Bgra{60, 60, 60, 255}});
    expectFramesMatchDirectDrawing("mask replaced");

    // Moved, turned and scaled.
    transform = float3x3Translation(30, 4) * float3x3RotationDegrees(25) * float3x3Scale(0.8f, 0.8f);
    expectFramesMatchDirectDrawing("layer moved");

    // A larger target with the viewport scaled to it.
    targetSize = {72, 48};
    expectFramesMatchDirectDrawing("target resized");
    viewport = {60, 40};
    expectFramesMatchDirectDrawing("viewport changed");
}

// While a provider may paint the map or the mask the node reads them afresh, and at phase 0 it reads no map.
TEST_F(EditorCanvasDisplaceFieldTest, ProvidersAndPhaseZeroReadTheMapAndMaskAfresh) {
    frame(*node, 0.3f);
    frame(*node, 0.3f);
    ASSERT_TRUE(node->drewFromField());
    auto provider = std::make_shared<CountingProvider>();
    provider->texture = map;
    node->displaceTextureProvider = provider;
    frame(*node, 0.3f);
    frame(*node, 0.3f);
    EXPECT_FALSE(node->drewFromField());
    node->displaceTextureProvider = nullptr;
    node->maskTextureProvider = provider;
    frame(*node, 0.3f);
    frame(*node, 0.3f);
    EXPECT_FALSE(node->drewFromField());
    node->maskTextureProvider = nullptr;
    frame(*node, 0.3f);
    frame(*node, 0.3f);
    EXPECT_TRUE(node->drewFromField());
    // Phase 0 draws the picture where it lies, without the map.
    frame(*node, 0);
    EXPECT_FALSE(node->drewFromField());
}

} // namespace
