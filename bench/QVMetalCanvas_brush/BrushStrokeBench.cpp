// Time to paint one stroke segment of 200 stamps of a 150-pixel soft brush on a 1080x1920 target: through
// the engine's instanced stamping (stamps only, and the stroke generator's stamps plus merge), beside the
// same stamps composited on the processor from the soft disc of platform/graphics, in the same run. Each GPU
// iteration waits for its work to complete. The goal for the GPU paths: under 8 ms per segment.
#include <benchmark/benchmark.h>

#include "QVMetalCanvas/BrushGenerator.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/SoftDisc.h"

#include <cstdint>
#include <vector>

namespace gpu = quorbel::gpu;
namespace graphics = quorbel::graphics;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kStamps = 200;
constexpr int kBrushSide = 150;
constexpr float kFeather = 0.5f;

KRContext& sharedContext() {
    static KRContext context;
    return context;
}

std::shared_ptr<const graphics::Image> brushDisc() {
    static auto disc = graphics::softDisc(kBrushSide, 0, kFeather, graphics::SoftDiscExtent::scaled);
    return disc;
}

// The segment's stamp centres: evenly along a diagonal of the target.
std::vector<float2> segment() {
    std::vector<float2> points;
    const float2 from{150, 150};
    const float2 to{930, 1770};
    for (int i = 0; i < kStamps; ++i) {
        const float t = static_cast<float>(i) / (kStamps - 1);
        points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    return points;
}

void waitForQueue(KRContext& context) {
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
}

template <class Generator>
void paintSegments(benchmark::State& state, Generator& generator, KRContext& context) {
    const auto points = segment();
    generator.setBrush(KRImage::make(&context, brushDisc(), gpu::TextureUsage::unknown, true));
    generator.willRender();
    generator.render();
    waitForQueue(context);
    for (auto _ : state) {
        for (auto p : points) {
            generator.addStamp(p);
        }
        generator.willRender();
        generator.render();
        waitForQueue(context);
    }
    state.counters["stamps/s"] =
        benchmark::Counter(static_cast<double>(kStamps) * state.iterations(), benchmark::Counter::kIsRate);
}

// Instanced stamping alone.
void BM_GpuStampSegment(benchmark::State& state) {
    auto& context = sharedContext();
    BrushGenerator generator(&context, {kWidth, kHeight});
    paintSegments(state, generator, context);
}

// What a brush tool pays per frame: the stamps plus the merge of the stroke over the base.
void BM_GpuStrokeSegment(benchmark::State& state) {
    auto& context = sharedContext();
    BrushStrokeGenerator generator(&context, nullptr, false, {kWidth, kHeight});
    generator.clear();
    paintSegments(state, generator, context);
}

// The reference: the same disc composited (premultiplied source-over) stamp by stamp on one core.
void BM_CpuSoftDiscSegment(benchmark::State& state) {
    const auto disc = brushDisc();
    const auto discPixels = disc->pixels();
    const int side = disc->width();
    std::vector<uint8_t> target(static_cast<size_t>(kWidth) * kHeight * 4, 255);
    const auto points = segment();
    for (auto _ : state) {
        for (auto p : points) {
            const int left = static_cast<int>(p.x) - side / 2;
            const int top = static_cast<int>(p.y) - disc->height() / 2;
            for (int y = 0; y < disc->height(); ++y) {
                const int ty = top + y;
                if (ty < 0 || ty >= kHeight) {
                    continue;
                }
                for (int x = 0; x < side; ++x) {
                    const int tx = left + x;
                    if (tx < 0 || tx >= kWidth) {
                        continue;
                    }
                    const uint8_t* s = discPixels.data() + 4 * (static_cast<size_t>(y) * side + x);
                    uint8_t* d = target.data() + 4 * (static_cast<size_t>(ty) * kWidth + tx);
                    const int keep = 255 - s[3];
                    for (int c = 0; c < 4; ++c) {
                        d[c] = static_cast<uint8_t>(s[c] + (d[c] * keep + 127) / 255);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["stamps/s"] =
        benchmark::Counter(static_cast<double>(kStamps) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GpuStampSegment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuStrokeSegment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuSoftDiscSegment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
