// The live canvas of the editor at 1080x1920 with 1, 3 and 8 layers that are displaced (a stored map),
// masked and colour-adjusted, beside the GPU layer's raw fill of the same pixels in the same run (goal: three
// layers within twice the raw fill); each canvas frame is followed by a raw fill of as many layers so the
// ratio holds under a varying load. The same three layers at the app's default window (goal: 60 frames per
// second). And a 200-stamp displacement stroke segment through the tool (stamping on the processor, then the
// generator's GPU draw), beside the engine's bare stamping of the same stamps in the same run (goal: within
// twice), and the mask stroke of the same length. The stroke benchmarks report:
//   x_stamping               the whole segment (the tool's stamping and the frame that draws and merges it)
//                            over the bare stamping;
//   frame_ms                 a plain frame of the same host without a stroke, the frame any canvas draws at
//                            display rate anyway;
//   stroke_ms                the segment minus that plain frame: what the stroke itself adds;
//   x_stamping_beyond_frame  stroke_ms over the bare stamping, the stroke's own cost against the engine's
//                            (goal: within twice, also on a busy machine).
// The plain frame and the bare stamping run after each segment, outside its timing, in the same loop, so all
// of them see the same machine load. stroke_ms is the difference of two frame-sized times: on a busy machine
// read it over repetitions (its median), not from one run.
#include <benchmark/benchmark.h>

#include "Editor/Canvas/BrushDisplaceGenerator.h"
#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/BrushGenerator.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace gpu = quorbel::gpu;
namespace ui = quorbel::ui;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::shared_ptr<const quorbel::graphics::Image> picture(int seed, int width = kWidth, int height = kHeight) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const auto p = static_cast<uint32_t>(i / 4 + seed * 7919);
        pixels[i] = static_cast<uint8_t>(p * 3);
        pixels[i + 1] = static_cast<uint8_t>(p >> 5);
        pixels[i + 2] = static_cast<uint8_t>(p >> 9);
        pixels[i + 3] = 255;
    }
    return quorbel::graphics::Image::adopt(width, height, std::move(pixels));
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void waitForQueue(KRContext& context) {
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
}

// A headless window of the given size in points at scale 2, one per size, kept for the rest of the run: every
// window left alive would be composited beside the measured frames and slow them.
std::shared_ptr<ui::Window> headlessWindow(ui::Size points) {
    static std::vector<std::shared_ptr<ui::Window>> windows;
    ui::Screen::main().configure(points, 2);
    for (const auto& window : windows) {
        if (window->bounds().size == points) {
            return window;
        }
    }
    windows.push_back(ui::Window::make({.headless = true, .size = points, .scale = 2.0}));
    return windows.back();
}

// The host of a 1080 x 1920 project in a headless window of `points` at scale 2; by default 540 x 960
// points, so its drawable is 1080 x 1920 pixels.
std::shared_ptr<CanvasViewController> makeHost(int layers, ui::Size points = {kWidth / 2.0, kHeight / 2.0}) {
    auto window = headlessWindow(points);
    auto host = CanvasViewController::make();
    host->canvasSize = {kWidth, kHeight};
    window->setRootViewController(host);
    window->layoutIfNeeded();
    auto mask = picture(99, 540, 960);
    auto map = quorbel::graphics::Image::filled(kWidth / 2, kHeight / 2, {255, 128, 80, 255});
    for (int i = 0; i < layers; ++i) {
        const quorbel::foundation::UUID id;
        host->addLayer(picture(i), std::nullopt, id, true, false);
        auto node = host->layerNode(id);
        node->animationSpeed = 0.25f * static_cast<float>(i % 4);
        node->setDisplaceImage(map);
        node->maskTexture =
            KRImage::make(host->context.get(), mask, gpu::TextureUsage::unknown, true)->texture;
        auto filter = node->colorAdjustmentsFilter();
        filter->setBrightness(0.55f);
        filter->setSaturation(0.6f);
        node->setAlpha(0.8f);
    }
    return host;
}

void frame(CanvasViewController& host) {
    const auto drawn = host.canvas->lastFramebuffer;
    host.canvas->drawFrame();
    if (host.canvas->lastFramebuffer == drawn && !drawn) {
        std::fputs("the canvas drew no frame\n", stderr);
        std::abort();
    }
    waitForQueue(*host.context);
    quorbel::foundation::RunLoop::main().runUntilIdle();
}

// N full-canvas textured quads drawn straight through the GPU layer: the floor any canvas frame sits on.
class RawFill {
public:
    explicit RawFill(KRContext& context)
        : context_(context), image_(KRImage::make(&context, picture(1), gpu::TextureUsage::unknown, true)),
          quad_(std::make_shared<RenderImage>(image_)),
          pipeline_(context.pipelineStates->renderPipelineState({"vertex_default", "fragment_texture", 1})) {
        auto descriptor =
            gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm, kWidth, kHeight, false);
        descriptor.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        target_ = context.device->makeTexture(descriptor);
    }

    void draw(int layers) {
        auto commandBuffer = context_.commandQueue->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target_;
        pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
        pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
        auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline_);
        encoder->setVertexBuffer(quad_->vertexBuffer, 0, 0);
        encoder->setVertexBytes(&viewport_, sizeof(viewport_), 1);
        encoder->setVertexBytes(&world_, sizeof(world_), 2);
        encoder->setFragmentSamplerState(context_.pipelineStates->defaultSampler(), 0);
        encoder->setFragmentBytes(&blending_, sizeof(blending_), 0);
        encoder->setFragmentTexture(image_->texture, 0);
        for (int i = 0; i < layers; ++i) {
            encoder->drawIndexedPrimitives(gpu::PrimitiveType::triangle, 6, gpu::IndexType::uint16,
                                           context_.buffers->common->quadIndexBuffer, 0);
        }
        encoder->endEncoding();
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }

private:
    KRContext& context_;
    std::shared_ptr<KRImage> image_;
    std::shared_ptr<RenderImage> quad_;
    std::shared_ptr<gpu::RenderPipelineState> pipeline_;
    std::shared_ptr<gpu::Texture> target_;
    const float2 viewport_{kWidth, kHeight};
    const float3x3 world_ = float3x3Identity();
    const FragmentBlending blending_{1.0f, 0, true, 0};
};

// Wall time and the processor time of the whole process (every driver thread included) of one call. On a
// CPU rasteriser the processor time is the work done, which stays comparable when the machine is busy.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;

    template <class Work> static Cost of(Work&& work) {
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = processCpuMs();
        work();
        return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
                processCpuMs() - cpu};
    }

    Cost& operator+=(const Cost& other) {
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
        return *this;
    }
};

void BM_RawFill(benchmark::State& state) {
    auto host = makeHost(0);
    RawFill fill(*host->context);
    const int layers = static_cast<int>(state.range(0));
    Cost total;
    for (auto _ : state) {
        total += Cost::of([&] { fill.draw(layers); });
    }
    state.counters["pixels"] = static_cast<double>(layers) * kWidth * kHeight;
    state.counters["cpu_ms"] = total.cpuMs / static_cast<double>(state.iterations());
}

// The host's canvas playing: every frame sets the phases and draws the background and the layers. After
// each frame (outside the timing) the raw fill of as many layers runs, so the ratios compare frames drawn
// under the same machine load: "ratio" in wall time, "cpu_ratio" in processor time.
void liveCanvasFrames(benchmark::State& state, ui::Size points) {
    const int layers = static_cast<int>(state.range(0));
    auto host = makeHost(layers, points);
    RawFill fill(*host->context);
    host->canvas->setIsPaused(true);
    frame(*host);
    Cost canvas;
    Cost raw;
    for (auto _ : state) {
        host->time += 1.0f / 60;
        canvas += Cost::of([&] { frame(*host); });
        state.PauseTiming();
        raw += Cost::of([&] { fill.draw(layers); });
        state.ResumeTiming();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = frames * 1000.0 / canvas.wallMs;
    state.counters["raw_ms"] = raw.wallMs / frames;
    state.counters["ratio"] = canvas.wallMs / raw.wallMs;
    state.counters["cpu_ms"] = canvas.cpuMs / frames;
    state.counters["cpu_ratio"] = canvas.cpuMs / raw.cpuMs;
    state.counters["samples"] = host->context->options->sampleCount;
}

void BM_LiveCanvasFrame(benchmark::State& state) {
    liveCanvasFrames(state, {kWidth / 2.0, kHeight / 2.0});
}

// The same at the app's default window, 375 x 667 points at scale 2 (goal: 60 frames per second). The raw
// fill stays at 1080 x 1920, so its ratio is not comparable with the full-size one; read "fps".
void BM_LiveCanvasFrameAppWindow(benchmark::State& state) {
    liveCanvasFrames(state, {375, 667});
}

// The engine's bare stamping of the stamps a tool lays along a movement, in a target of the tool's size:
// the reference a stroke segment is measured against.
class BareStamping {
public:
    template <class Tool>
    BareStamping(KRContext& context, Tool& tool, float2 from, float2 to)
        : context_(context), generator_(&context, tool.brushGenerator->size) {
        generator_.setBrush(tool.brushGenerator->brush());
        stamps_ = brushtip::stampsTowards(from, to, brushtip::spacing(tool.brushGenerator->brush().get()));
        draw();
    }

    void draw() {
        for (auto p : stamps_) {
            generator_.addStamp(p);
        }
        generator_.willRender();
        generator_.render();
        waitForQueue(context_);
    }

private:
    KRContext& context_;
    BrushGenerator generator_;
    std::vector<float2> stamps_;
};

// One 200-stamp stroke segment: the tool's stamping, then the frame that draws and merges it. After each
// segment (outside the timing) the host draws a plain frame without a stroke and the engine stamps the same
// stamps bare; "x_stamping" is the segment's time over the bare stamping, "stroke_ms" the segment's time
// beyond the plain frame and "x_stamping_beyond_frame" that over the bare stamping.
template <class Tool> void strokeSegment(benchmark::State& state) {
    auto host = makeHost(1);
    host->canvas->setIsPaused(true);
    auto node = host->layerModels.begin()->second;
    auto tool = Tool::make(node);
    tool->size = 0.1f;
    tool->updateBrush();
    frame(*host);
    // 200 spacings along +x in node pixels (the tool works at half resolution).
    const float spacing = static_cast<float>(tool->brushGenerator->brush()->texture->width()) / 10.0f;
    const float2 from{100, 100};
    const float2 to{100 + 2 * 200 * spacing + 0.01f, 100};
    const float scale = brushtip::kGeneratorScale;
    BareStamping bare(*host->context, *tool, {from.x * scale, from.y * scale}, {to.x * scale, to.y * scale});
    Cost segment;
    Cost plainFrame;
    Cost stamping;
    for (auto _ : state) {
        segment += Cost::of([&] {
            tool->previousPoint.reset();
            tool->addPoint(from);
            tool->addPoint(to);
            frame(*host);
        });
        state.PauseTiming();
        plainFrame += Cost::of([&] { frame(*host); });
        stamping += Cost::of([&] { bare.draw(); });
        state.ResumeTiming();
    }
    const auto segments = static_cast<double>(state.iterations());
    const double strokeMs = (segment.wallMs - plainFrame.wallMs) / segments;
    state.counters["stamping_ms"] = stamping.wallMs / segments;
    state.counters["x_stamping"] = segment.wallMs / stamping.wallMs;
    state.counters["frame_ms"] = plainFrame.wallMs / segments;
    state.counters["stroke_ms"] = strokeMs;
    state.counters["x_stamping_beyond_frame"] = strokeMs / (stamping.wallMs / segments);
}

void BM_DisplaceStrokeSegment(benchmark::State& state) {
    strokeSegment<DisplaceEditController>(state);
}

void BM_MaskStrokeSegment(benchmark::State& state) {
    strokeSegment<MaskEditController>(state);
}

BENCHMARK(BM_RawFill)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveCanvasFrame)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveCanvasFrameAppWindow)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplaceStrokeSegment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskStrokeSegment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
