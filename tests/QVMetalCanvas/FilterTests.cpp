/*
 * Tests compute filters, their threadgroup arithmetic, parameter setters, the fill and merge
 * kernels, and the filter chain. A filter is given an input texture, makeOutput allocates its
 * output, and encode dispatches into a compute encoder and reports whether it did. Setters raise
 * pendingChanges and a successful encode clears it. The chain takes its source from a
 * KRTextureProvider, feeds each filter's output to the next filter's input, and hands its result
 * out through provideTexture. It commits work only when some filter has pending changes.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRFilterChain.h"
#include "QVMetalCanvas/KRImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace gpu = quorbel::gpu;
using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

TEST(QVMetalCanvasKRFilterThreadgroups, PartialGroupsCoverTheEdges) {
    struct Case {
        size_t width, height, w, h, groupsX, groupsY;
    };
    for (const auto& c : {Case{1000, 7, 32, 16, 32, 1}, Case{32, 16, 32, 16, 1, 1},
                          Case{33, 17, 32, 16, 2, 2}, Case{1, 1, 8, 32, 1, 1}, Case{10, 10, 0, 0, 0, 0}}) {
        // Groups are the grid size divided by the group size, rounded up. For example, 1000 / 32 =
        // 31.25 gives 32 groups, and 33 x 17 over 32 x 16 gives 2 x 2. A zero group size gives
        // zero groups instead of dividing by zero.
        const auto groups = KRFilter::threadgroupsFor(c.width, c.height, {c.w, c.h, 1});
        EXPECT_EQ(groups.width, c.groupsX);
        EXPECT_EQ(groups.height, c.groupsY);
        EXPECT_EQ(groups.depth, 1u);
    }
}

class QVMetalCanvasFilterTest : public GpuTest {
protected:
    // A 5x3 picture of varied premultiplied colours, odd-sized so that groups reach past it.
    std::vector<Bgra> picture() const {
        std::vector<Bgra> pixels;
        for (int i = 0; i < 15; ++i) {
            // Every fourth pixel (i = 0, 4, 8, 12) is half transparent. Channels are scaled by a /
            // 255 so a premultiplied colour never exceeds its alpha. For example, i = 1, k = 0
            // gives 53 at full alpha.
            const uint8_t a = i % 4 == 0 ? 128 : 255;
            auto channel = [&](int k) { return static_cast<uint8_t>(((i * 53 + k * 97) % 256) * a / 255); };
            pixels.push_back({channel(0), channel(1), channel(2), a});
        }
        return pixels;
    }

    std::shared_ptr<gpu::Texture> pictureTexture() {
        return enginetest::makeTexture(*context, 5, 3, picture());
    }

    // Runs one pass of the filter in its own command buffer and waits; returns whether it dispatched.
    bool run(const std::function<bool(gpu::ComputeCommandEncoder&)>& pass) {
        auto commandBuffer = context->commandQueue->makeCommandBuffer();
        auto encoder = commandBuffer->makeComputeCommandEncoder();
        const bool dispatched = pass(*encoder);
        encoder->endEncoding();
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
        return dispatched;
    }

    // makeOutput runs after input is set, so the output matches the input's 5 x 3 size.
    std::vector<Bgra> filtered(KRFilter& filter) {
        filter.input = pictureTexture();
        filter.makeOutput();
        EXPECT_TRUE(run([&](auto& encoder) { return filter.encode(encoder); }));
        return enginetest::readPixels(*filter.output);
    }
};

// The tolerance applies per channel, not per pixel.
void expectNear(const std::vector<Bgra>& actual, const std::vector<Bgra>& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[i][c], expected[i][c], tolerance) << "pixel " << i << " channel " << c;
        }
    }
}

TEST_F(QVMetalCanvasFilterTest, NewFiltersAndParameterWrites) {
    ColorAdjustmentsFilter adjustments(context.get());
    // Brightness, contrast and saturation default to the neutral 0.5, and hue defaults to 0.
    EXPECT_EQ(adjustments.brightness(), 0.5f);
    EXPECT_EQ(adjustments.contrast(), 0.5f);
    EXPECT_EQ(adjustments.saturation(), 0.5f);
    EXPECT_EQ(adjustments.hue(), 0.0f);
    EXPECT_FALSE(adjustments.pendingChanges);
    EXPECT_EQ(adjustments.pipelineDescriptor.computeFunction, "compute_color_adjustments");
    // Writing the value the filter already holds still raises the pending flag.
    adjustments.setHue(0.0f);
    EXPECT_TRUE(adjustments.pendingChanges);

    // No input: nothing is encoded and the pending flag stays.
    EXPECT_FALSE(run([&](auto& encoder) { return adjustments.encode(encoder); }));
    // Because the flag survives, the change is applied once an input arrives.
    EXPECT_TRUE(adjustments.pendingChanges);

    HueFilter hue(context.get());
    EXPECT_EQ(hue.value(), 0.0f);
    EXPECT_EQ(hue.pipelineDescriptor.computeFunction, "compute_hue");
    KRFilter plain(context.get());
    EXPECT_EQ(plain.pipelineDescriptor.computeFunction, "compute_saturation");
}

// Each setting used here is expected to be neutral, hue 1.0 included, so the output must match the
// picture within rounding. A successful pass clears the pending flag.
TEST_F(QVMetalCanvasFilterTest, NeutralAdjustmentsLeaveColoursUnchanged) {
    ColorAdjustmentsFilter adjustments(context.get());
    adjustments.setBrightness(0.5f);
    expectNear(filtered(adjustments), picture(), 1);
    EXPECT_FALSE(adjustments.pendingChanges);

    BrightnessFilter brightness(context.get());
    brightness.setValue(0.5f);
    ContrastFilter contrast(context.get());
    contrast.setValue(0.5f);
    SaturationFilter saturation(context.get());
    saturation.setValue(0.5f);
    HueFilter hue(context.get());
    hue.setValue(1.0f);
    for (KRFilter* filter : std::initializer_list<KRFilter*>{&brightness, &contrast, &saturation, &hue}) {
        expectNear(filtered(*filter), picture(), 1);
    }
}

TEST_F(QVMetalCanvasFilterTest, AdjustmentsChangeColoursTheWayTheSlidersSay) {
    const std::vector<Bgra> grey{Bgra{100, 100, 100, 255}};
    auto one = [&](KRFilter& filter, Bgra in) {
        filter.input = enginetest::makeTexture(*context, 1, 1, {in});
        filter.makeOutput();
        run([&](auto& encoder) { return filter.encode(encoder); });
        return enginetest::readPixels(*filter.output)[0];
    };
    BrightnessFilter brighter(context.get());
    brighter.setValue(0.7f);
    // A brightness of 0.7 is 0.2 above neutral: 0.2 x 255 = 51, so 100 becomes 151.
    EXPECT_NEAR(one(brighter, {100, 100, 100, 255})[0], 100 + 51, 1);
    SaturationFilter grey0(context.get());
    grey0.setValue(0.0f);
    // The input is pure blue in BGRA order; full desaturation must give equal blue and red
    // channels.
    const Bgra desaturated = one(grey0, {255, 0, 0, 255});
    EXPECT_NEAR(desaturated[0], desaturated[2], 1);
    HueFilter third(context.get());
    third.setValue(1.0f / 3.0f);
    const Bgra turned = one(third, {0, 0, 255, 255}); // red turns to green
    EXPECT_GT(turned[1], 200);
    EXPECT_LT(turned[2], 60);
    ContrastFilter flat(context.get());
    flat.setValue(0.0f);
    // 0.375 x 255 = 95.6, which rounds to 96.
    EXPECT_NEAR(one(flat, {0, 0, 0, 255})[0], 96, 1); // (0 - 0.5) / 4 + 0.5
}

TEST_F(QVMetalCanvasFilterTest, FillCoversEveryPixelOfTheGivenTexture) {
    FillFilter fill(context.get());
    // The fill kernel writes into the texture, so it needs shaderWrite usage.
    auto texture = enginetest::makeTexture(*context, 5, 3, picture(),
                                           gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite);
    // The colour is given as RGBA but read back as BGRA. So blue is 0, green is 0.5 x 255 = 127.5
    // (which rounds to 128), and red is 255.
    EXPECT_TRUE(run([&](auto& encoder) { return fill.fill(encoder, texture, {1, 0.5f, 0, 1}); }));
    for (const auto& p : enginetest::readPixels(*texture)) {
        EXPECT_EQ(p[0], 0);
        EXPECT_NEAR(p[1], 128, 1);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], 255);
    }
}

TEST_F(QVMetalCanvasFilterTest, MergeWeighsTheStrokeOverTheBase) {
    const auto usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    auto stroke = enginetest::makeTexture(*context, 2, 1, {Bgra{0, 0, 255, 255}, Bgra{0, 0, 0, 0}});
    auto base = enginetest::makeTexture(*context, 2, 1, {Bgra{255, 255, 255, 255}, Bgra{255, 0, 0, 255}});
    MergeFilter merge(context.get());
    EXPECT_EQ(merge.pipelineDescriptor.computeFunction, "compute_merge");
    struct Case {
        float alpha;
        Bgra first;
    };
    for (const auto& c :
         {Case{0.0f, {255, 255, 255, 255}}, Case{1.0f, {0, 0, 255, 255}}, Case{0.5f, {128, 128, 255, 255}}}) {
        // Each case gets a fresh output so an earlier result cannot satisfy a later check.
        auto out = enginetest::makeTexture(*context, 2, 1, {Bgra{}, Bgra{}}, usage);
        EXPECT_TRUE(run([&](auto& encoder) { return merge.merge(encoder, stroke, base, out, c.alpha); }));
        const auto pixels = enginetest::readPixels(*out);
        expectNear({pixels[0]}, {c.first}, 1);
        // A transparent stroke pixel leaves the base as it is.
        expectNear({pixels[1]}, {Bgra{255, 0, 0, 255}}, 0);
    }
    // The two-texture kernel stays chosen for later passes.
    merge.input = stroke;
    run([&](auto& encoder) { return merge.encode(encoder); });
    // merge() switched the descriptor to compute_merge2, and the plain encode afterwards keeps it.
    EXPECT_EQ(merge.pipelineDescriptor.computeFunction, "compute_merge2");
}

// On the odd 5 x 3 picture, whole groups reach past the edge while non-uniform groups stop at it.
// The test expects identical bytes from both.
TEST_F(QVMetalCanvasFilterTest, UniformAndNonUniformDispatchGiveTheSamePixels) {
    ColorAdjustmentsFilter uniform(context.get());
    uniform.nonUniformThreadgroupSize = false;
    uniform.setContrast(0.8f);
    uniform.setHue(0.2f);
    ColorAdjustmentsFilter exact(context.get());
    exact.nonUniformThreadgroupSize = true;
    exact.setContrast(0.8f);
    exact.setHue(0.2f);
    EXPECT_EQ(filtered(uniform), filtered(exact));
}

TEST_F(QVMetalCanvasFilterTest, FilterWithoutPipelineStateDoesNotDispatch) {
    KRFilter broken(context.get());
    broken.pipelineDescriptor.computeFunction = "vertex_default"; // not a kernel: no compute pipeline
    broken.pendingChanges = true;
    broken.input = pictureTexture();
    broken.makeOutput();
    // A vertex function yields no compute pipeline, so nothing is dispatched and the change stays
    // pending.
    EXPECT_FALSE(run([&](auto& encoder) { return broken.encode(encoder); }));
    EXPECT_TRUE(broken.pendingChanges);
    EXPECT_EQ(broken.w, 0);
}

// A provider serving whichever texture the test sets.
class FixedProvider : public KRTextureProvider {
public:
    std::shared_ptr<gpu::Texture> texture;
    int renders = 0;
    std::shared_ptr<gpu::Texture> provideTexture() override { return texture; }
    // Render calls are counted so the chain tests can check that the chain never asks the source
    // to render.
    void render() override { ++renders; }
};

class QVMetalCanvasFilterChainTest : public QVMetalCanvasFilterTest {
protected:
    std::shared_ptr<FixedProvider> source = std::make_shared<FixedProvider>();
    std::shared_ptr<KRFilterChain> chain;
    void SetUp() override {
        // The base SetUp creates the context, which the chain's constructor needs.
        QVMetalCanvasFilterTest::SetUp();
        chain = std::make_shared<KRFilterChain>(context.get());
        source->texture = pictureTexture();
        chain->textureProvider = source;
    }
    // Waiting on the queue after render lets the test read outputs and counts right away.
    void frame() {
        chain->willRender();
        chain->render();
        enginetest::finishQueue(*context);
    }
};

// With no filters, or none pending, the source texture passes through untouched and nothing is
// committed.
TEST_F(QVMetalCanvasFilterChainTest, EmptyOrUntouchedChainPassesTheSourceThrough) {
    frame();
    EXPECT_EQ(chain->provideTexture(), source->texture);
    auto adjustments = std::make_shared<ColorAdjustmentsFilter>(context.get());
    chain->addFilter(adjustments);
    frame();
    EXPECT_EQ(chain->provideTexture(), source->texture);
    EXPECT_EQ(chain->committedRenderCount(), 0u);
    EXPECT_EQ(source->renders, 0);
}

// A pending filter yields one committed render into an output owned by the chain. Later frames
// with nothing pending keep that output and commit nothing more.
TEST_F(QVMetalCanvasFilterChainTest, WrittenFilterProducesAPersistentOutput) {
    auto adjustments = std::make_shared<ColorAdjustmentsFilter>(context.get());
    chain->addFilter(adjustments);
    adjustments->setBrightness(0.6f);
    frame();
    auto output = chain->provideTexture();
    ASSERT_NE(output, source->texture);
    EXPECT_EQ(output, chain->output);
    EXPECT_EQ(chain->committedRenderCount(), 1u);
    EXPECT_GT(enginetest::readPixels(*output)[1][0], picture()[1][0]);

    frame();
    frame();
    EXPECT_EQ(chain->committedRenderCount(), 1u);
    EXPECT_EQ(chain->provideTexture(), output);
}

// Only the first filter was written, but both run, and both pending flags end cleared.
TEST_F(QVMetalCanvasFilterChainTest, FiltersRunInOrderOnOneAnother) {
    auto first = std::make_shared<BrightnessFilter>(context.get());
    auto second = std::make_shared<SaturationFilter>(context.get());
    chain->addFilter(first);
    chain->addFilter(second);
    first->setValue(0.6f);
    frame();
    EXPECT_EQ(second->input, first->output);
    EXPECT_EQ(first->input, source->texture);
    EXPECT_FALSE(first->pendingChanges);
    EXPECT_FALSE(second->pendingChanges);

    // The pointer returned by dynamic_cast converts to the predicate's bool result.
    EXPECT_TRUE(
        chain->findFilters([](const KRFilter& f) { return dynamic_cast<const HueFilter*>(&f); }).empty());
    const auto found = chain->findFilters(
        [](const KRFilter& f) { return dynamic_cast<const SaturationFilter*>(&f) != nullptr; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], second);
    EXPECT_EQ(chain->firstFilter(), first);
}

// A source of another size makes the chain allocate a 2 x 2 output. Neutral brightness then
// returns the new source unchanged.
TEST_F(QVMetalCanvasFilterChainTest, SourceOfAnotherSizeGetsANewOutput) {
    auto adjustments = std::make_shared<ColorAdjustmentsFilter>(context.get());
    chain->addFilter(adjustments);
    adjustments->setBrightness(0.6f);
    frame();
    ASSERT_EQ(chain->output->width(), 5u);

    source->texture = enginetest::makeTexture(*context, 2, 2, std::vector<Bgra>(4, Bgra{10, 10, 10, 255}));
    adjustments->setBrightness(0.5f);
    frame();
    ASSERT_TRUE(chain->output);
    EXPECT_EQ(chain->output->width(), 2u);
    EXPECT_EQ(chain->output->height(), 2u);
    expectNear(enginetest::readPixels(*chain->provideTexture()), std::vector<Bgra>(4, Bgra{10, 10, 10, 255}),
               1);
}

// The broken filter dispatches nothing, so the chain passes the first filter's output on as its
// result.
TEST_F(QVMetalCanvasFilterChainTest, FilterThatCannotRunPassesItsInputOn) {
    auto brighter = std::make_shared<BrightnessFilter>(context.get());
    auto broken = std::make_shared<KRFilter>(context.get());
    broken->pipelineDescriptor.computeFunction = "vertex_default";
    chain->addFilter(brighter);
    chain->addFilter(broken);
    brighter->setValue(0.6f);
    broken->pendingChanges = true;
    frame();
    // The result is the first filter's, not the unwritten output of the second.
    ASSERT_TRUE(chain->output);
    expectNear(enginetest::readPixels(*chain->output), enginetest::readPixels(*brighter->output), 0);

    // Only the broken filter pending: nothing can run, so the chain keeps what it had and commits nothing.
    auto before = chain->output;
    frame();
    frame();
    EXPECT_EQ(chain->provideTexture(), before);
    EXPECT_EQ(chain->committedRenderCount(), 1u);
}

} // namespace
