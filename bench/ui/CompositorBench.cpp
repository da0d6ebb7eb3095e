// Compositing cost at the default screen size: one white view and a tree of 200 views with text, beside the
// GPU layer's own fill rate in the same run: a clear-only pass into a target of the same size, and one
// full-window colour quad drawn raw (a plain vertex/fragment pair, bound by hand), and the tree's quads drawn
// raw in one instanced draw. The goal: one view within twice the raw quad, the tree within twice its raw
// quads. Beside them, the text work a label does each frame without the GPU, for Latin and mixed-script text.
//   ui_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPass.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/GlyphAtlas.h"
#include "platform/ui/text/TextLayout.h"

namespace {

using namespace quorbel;

// The CPU time of every thread of the process (the software GPU's included) across a timed loop, per
// iteration: the work a frame takes, which a busy machine stretches less than the wall time.
class ProcessCpuTime {
public:
    ProcessCpuTime() : start_(now()) {}
    void report(benchmark::State& state) const {
        if (state.iterations() > 0)
            state.counters["cpu_ms"] = (now() - start_) * 1e3 / static_cast<double>(state.iterations());
    }

private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double start_;
};

std::shared_ptr<ui::Window> makeWindow() {
    ui::WindowOptions options;
    options.headless = true;
    return ui::Window::make(options);
}

// 100 rounded cards, each with a label: 200 views over the whole screen.
void buildTree(ui::Window& window) {
    auto root = std::make_shared<ui::View>(window.bounds());
    root->setBackgroundColor(ui::Color::white(0.95));
    window.addSubview(root);
    double w = window.bounds().size.width / 5, h = window.bounds().size.height / 20;
    for (int i = 0; i < 100; ++i) {
        auto card = std::make_shared<ui::View>(ui::Rect{(i % 5) * w + 2, (i / 5) * h + 2, w - 4, h - 4});
        card->setBackgroundColor(ui::Color::rgba((i % 7) / 7.0, 0.4, 1 - (i % 5) / 5.0, 1));
        card->setCornerRadius(6);
        card->setBorderWidth(1);
        card->setBorderColor(ui::Color::white(0.2));
        auto label = std::make_shared<ui::Label>(card->bounds());
        label->setText("Layer " + std::to_string(i));
        label->setFont(ui::Font::systemFont(11));
        label->setTextAlignment(ui::TextAlignment::center);
        card->addSubview(label);
        root->addSubview(card);
    }
}

void renderFrames(benchmark::State& state, ui::Window& window) {
    window.renderFrame(); // warm caches: pipeline, glyph atlas
    window.waitUntilFrameCompleted();
    ProcessCpuTime cpu;
    for (auto _ : state) {
        window.setNeedsRedraw();
        window.renderFrame();
        window.waitUntilFrameCompleted();
    }
    cpu.report(state);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompositeTreeOf200ViewsWithText(benchmark::State& state) {
    auto window = makeWindow();
    buildTree(*window);
    renderFrames(state, *window);
    if (auto* c = window->compositor()) {
        state.counters["quads"] = static_cast<double>(c->lastFrameStats().quads);
        state.counters["draws"] = static_cast<double>(c->lastFrameStats().drawCalls);
    }
}

void BM_CompositeSingleView(benchmark::State& state) {
    auto window = makeWindow();
    auto root = std::make_shared<ui::View>(window->bounds());
    root->setBackgroundColor(ui::Color::white());
    window->addSubview(root);
    renderFrames(state, *window);
}

// What a one-line label redraws every frame: its layout and the atlas quads of its glyphs.
void layOutLabel(benchmark::State& state, const std::string& text) {
    auto font = ui::Font::systemFont(17);
    auto& atlas = ui::GlyphAtlas::shared();
    for (auto _ : state) {
        ui::TextLayout layout(text, font, {320, ui::TextAlignment::natural, 1});
        benchmark::DoNotOptimize(layout.glyphQuads(atlas, 2));
    }
}

void BM_LayOutLatinLabel(benchmark::State& state) {
    layOutLabel(state, "The quick brown fox jumps over the lazy dog");
}

void BM_LayOutMixedScriptLabel(benchmark::State& state) {
    layOutLabel(state, "Fox 日本語 jumps 狐狸 over");
}

// Bidi levels resolved, runs shaped right to left and the line reordered.
void BM_LayOutRightToLeftLabel(benchmark::State& state) {
    layOutLabel(state, "Fox עברית jumps العربية over");
}

// The GPU layer alone: clear a screen-sized target and wait, which bounds what any compositor can reach.
void BM_GpuClearFillSameSize(benchmark::State& state) {
    auto device = gpu::Device::systemDefault();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    auto bounds = ui::Screen::main().nativeBounds();
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm,
                                                            static_cast<size_t>(bounds.size.width),
                                                            static_cast<size_t>(bounds.size.height), false);
    desc.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
    auto target = device->makeTexture(desc);
    auto queue = device->makeCommandQueue();
    for (auto _ : state) {
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
        pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
        auto commandBuffer = queue->makeCommandBuffer();
        commandBuffer->makeRenderCommandEncoder(pass)->endEncoding();
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                        bounds.size.width * bounds.size.height / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// A render target of `size` pixels, as the window's.
std::shared_ptr<gpu::Texture> makeScreenTarget(KRContext& context, float2 size) {
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(
        gpu::PixelFormat::bgra8Unorm, static_cast<size_t>(size.x), static_cast<size_t>(size.y), false);
    desc.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
    return context.device->makeTexture(desc);
}

// One pass drawn by hand and waited for: clear `target`, bind `quad` and the target's size, let `bindWorld`
// bind the placement at slot 2, draw `instances` copies with `pipeline`, premultiplied source-over like the
// compositor's. False when the draw was skipped.
template <typename Pipeline>
bool drawQuadsRaw(KRContext& context, const std::shared_ptr<gpu::Texture>& target, const Pipeline& pipeline,
                  const RenderQuad& quad, float2 size,
                  const std::function<void(gpu::RenderCommandEncoder&)>& bindWorld, size_t instances) {
    const FragmentBlending blending{1.0f, 0, true, 0};
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(quad.vertexBuffer, 0, 0);
    encoder->setVertexBytes(&size, sizeof(size), 1);
    bindWorld(*encoder);
    encoder->setFragmentBytes(&blending, sizeof(blending), 0);
    encoder->drawIndexedPrimitives(gpu::PrimitiveType::triangle, 6, gpu::IndexType::uint16,
                                   context.buffers->common->quadIndexBuffer, 0, instances);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    return encoder->skippedDrawCount() == 0;
}

// One quad over the whole target with the simplest shader pair there is: what drawing one full-window
// colour costs the GPU layer.
void BM_RawColourQuadSameSize(benchmark::State& state) {
    static KRContext context;
    auto bounds = ui::Screen::main().nativeBounds();
    const float2 size{static_cast<float>(bounds.size.width), static_cast<float>(bounds.size.height)};
    auto target = makeScreenTarget(context, size);
    auto quad = std::make_shared<RenderQuad>(&context, size);
    auto pipeline =
        context.pipelineStates->renderPipelineState({"vertex_default", "fragment_default", std::nullopt});
    const float3x3 world = float3x3Identity();
    auto bindWorld = [&](gpu::RenderCommandEncoder& encoder) {
        encoder.setVertexBytes(&world, sizeof(world), 2);
    };
    if (!drawQuadsRaw(context, target, pipeline, *quad, size, bindWorld, 1)) { // also warms the pipeline
        state.SkipWithError("the raw draw was skipped");
        return;
    }
    ProcessCpuTime cpu;
    for (auto _ : state) {
        drawQuadsRaw(context, target, pipeline, *quad, size, bindWorld, 1);
    }
    cpu.report(state);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The tree's quads drawn raw: as many quads as the compositor drew for the 200-view tree, at the tree's
// places (the root, each card twice for its fill and border, the rest glyph-sized along the cards' text),
// in one instanced draw of the simplest colour shader pair. What the tree would cost with no compositor at
// all: no clipping, rounding, glyph sampling or per-view work.
void BM_RawQuadsOfTheTree(benchmark::State& state) {
    static KRContext context;
    auto window = makeWindow();
    buildTree(*window);
    window->renderFrame();
    window->waitUntilFrameCompleted();
    auto* compositor = window->compositor();
    const std::size_t count = compositor ? compositor->lastFrameStats().quads : 0;
    if (count < 201) {
        state.SkipWithError("the compositor drew no tree");
        return;
    }
    auto bounds = ui::Screen::main().nativeBounds();
    const float scale = static_cast<float>(bounds.size.width / window->bounds().size.width);
    const float2 size{static_cast<float>(bounds.size.width), static_cast<float>(bounds.size.height)};
    auto place = [&](double x, double y, double w, double h) {
        return float3x3Translation(static_cast<float>(x) * scale, static_cast<float>(y) * scale) *
               float3x3Scale(static_cast<float>(w) * scale, static_cast<float>(h) * scale);
    };
    std::vector<float3x3> instances;
    instances.push_back(place(0, 0, window->bounds().size.width, window->bounds().size.height));
    const double w = window->bounds().size.width / 5, h = window->bounds().size.height / 20;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 100; ++i)
            instances.push_back(place((i % 5) * w + 2, (i / 5) * h + 2, w - 4, h - 4));
    for (std::size_t g = 0; instances.size() < count; ++g) {
        const std::size_t card = g % 100, column = g / 100;
        instances.push_back(place((card % 5) * w + 8 + column * 7.0, (card / 5) * h + h / 2 - 6, 6.5, 12));
    }
    auto instanceBuffer = context.device->makeBuffer(instances.data(), instances.size() * sizeof(float3x3));
    auto target = makeScreenTarget(context, size);
    auto quad = std::make_shared<RenderQuad>(&context, float2{1, 1});
    auto pipeline = context.pipelineStates->renderPipelineState(
        {"vertex_default_instanced", "fragment_default", std::nullopt});
    auto bindWorld = [&](gpu::RenderCommandEncoder& encoder) {
        encoder.setVertexBuffer(instanceBuffer, 0, 2);
    };
    if (!drawQuadsRaw(context, target, pipeline, *quad, size, bindWorld, instances.size())) {
        state.SkipWithError("the raw draw was skipped");
        return;
    }
    ProcessCpuTime cpu;
    for (auto _ : state) {
        drawQuadsRaw(context, target, pipeline, *quad, size, bindWorld, instances.size());
    }
    cpu.report(state);
    state.counters["quads"] = static_cast<double>(instances.size());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RawColourQuadSameSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawQuadsOfTheTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuClearFillSameSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeSingleView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTreeOf200ViewsWithText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayOutLatinLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayOutMixedScriptLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayOutRightToLeftLabel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
