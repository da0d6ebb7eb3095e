// The save after rest of a project at 1080 x 1920 (1 and 3 layers, each with a photo, a painted mask and a
// painted displacement map) after every layer's mask and map were painted, and the preview taken anew.
// What matters is how long the main thread is held: while it is, the live canvas draws no frame.
//
// BM_IdleSave: the changed images encoded on the workers while the main thread runs on, then the write on
// the main thread. "main_ms" is the main thread's share per save; "x_serial_encode" sets it beside the
// reference timed right beside it, the same images encoded one after another on one thread (what the main
// thread paid before the write when a save encoded everything itself).
// BM_SaveBlocking: one save() that encodes its images itself (side by side on the workers) and writes:
// the closing save's cost, beside the same reference.
// BM_EncodeEach/BM_Write: where the time goes, per image kind and for the write alone.
#include "Model/ManagedObjects.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "bench/support/PhotoLikeImage.h"
#include "bench/support/StoreBenchHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/ValueSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int width = 1080;
constexpr int height = 1920;

using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

ImagePtr photo(int seed) {
    return quorbel::bench::photoLikeImage(width, height, seed);
}

// Brush work: a flat ground with soft-edged strokes across it. A mask paints white on black; a map paints
// a direction (red, green) on the neutral grey.
ImagePtr painted(int seed, bool map) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t ground = map ? 128 : 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = ground;
        pixels[i + 3] = 255;
    }
    std::uint32_t state = 777u + static_cast<std::uint32_t>(seed) * 104729u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int stroke = 0; stroke < 12; ++stroke) {
        double x = next() % width, y = next() % height;
        const double angle = (next() % 628) / 100.0, radius = 30 + next() % 60;
        const auto dx = std::cos(angle), dy = std::sin(angle);
        for (int step = 0; step < 60; ++step, x += dx * 8, y += dy * 8) {
            for (int py = int(y - radius); py <= int(y + radius); ++py) {
                for (int px = int(x - radius); px <= int(x + radius); ++px) {
                    if (px < 0 || py < 0 || px >= width || py >= height) {
                        continue;
                    }
                    const double d = std::hypot(px - x, py - y) / radius;
                    if (d >= 1) {
                        continue;
                    }
                    const double strength = 1 - d * d;
                    auto* p = &pixels[(static_cast<std::size_t>(py) * width + px) * 4];
                    if (map) {
                        p[0] = static_cast<std::uint8_t>(128 + 127 * dx * strength);
                        p[1] = static_cast<std::uint8_t>(128 + 127 * dy * strength);
                    } else {
                        const auto value = static_cast<std::uint8_t>(255 * strength);
                        if (value > p[0]) {
                            p[0] = p[1] = p[2] = value;
                        }
                    }
                }
            }
        }
    }
    return quorbel::graphics::Image::adopt(width, height, std::move(pixels));
}

struct Edit {
    ImagePtr masks[2], maps[2], previews[2];
};

const Edit& edits() {
    static const Edit edit{
        {painted(1, false), painted(2, false)}, {painted(3, true), painted(4, true)}, {photo(90), photo(91)}};
    return edit;
}

// A project of `layerCount` layers in a store of its own, saved once.
struct Project {
    std::filesystem::path folder;
    std::shared_ptr<quorbel::store::PersistentContainer> container;
    std::unique_ptr<ProjectModel> model;
    std::vector<std::shared_ptr<LayerМО>> layers;
    int turn = 0;

    explicit Project(int layerCount) {
        folder = quorbel::bench::makeStoreBenchHome("quorbel-idle-save-bench");
        container = ProjectsStore::makeContainer();
        container->persistentStoreDescriptions().front().url = folder / "Projects.sqlite";
        if (!ProjectsStore::loadStores(*container, [](const auto&) { std::abort(); })) {
            std::abort();
        }
        model = std::make_unique<ProjectModel>(container, CropTemplate::igStory, nullptr, width, height);
        for (int i = 0; i < layerCount; ++i) {
            auto layer = model->projectMO->addLayer(photo(i));
            layer->setMaskImage(painted(10 + i, false));
            layer->setDisplaceImage(painted(20 + i, true));
            layers.push_back(layer);
        }
        if (!model->save()) {
            std::abort();
        }
    }
    ~Project() {
        layers.clear();
        model.reset();
        container.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Every layer's mask and map painted anew and a new preview: the changes an idle save finds.
    std::vector<ImagePtr> edit() {
        const auto& e = edits();
        const int i = turn++ % 2;
        std::vector<ImagePtr> changed;
        for (const auto& layer : layers) {
            layer->setMaskImage(e.masks[i]);
            layer->setDisplaceImage(e.maps[i]);
            changed.insert(changed.end(), {e.masks[i], e.maps[i]});
        }
        model->projectMO->setPreview(e.previews[i]);
        model->markUpdated();
        changed.push_back(e.previews[i]);
        return changed;
    }
};

// Reference: the changed images encoded one after another on this thread, as the store encodes them.
double encodeOneByOne(const std::vector<ImagePtr>& images) {
    const auto start = Clock::now();
    for (const auto& image : images) {
        benchmark::DoNotOptimize(
            quorbel::graphics::encodePNG(*image, quorbel::graphics::PngEncodeOptions::fast()));
    }
    return secondsSince(start);
}

void BM_IdleSave(benchmark::State& state) {
    Project project(static_cast<int>(state.range(0)));
    auto context = project.container->viewContext();
    auto& loop = quorbel::foundation::RunLoop::main();
    double onMain = 0, reference = 0;
    for (auto _ : state) {
        auto changed = project.edit();
        auto start = Clock::now();
        bool encoded = false;
        context->encodeChangesInBackground([&] { encoded = true; });
        double held = secondsSince(start);
        // Meanwhile the main thread is free: the canvas would draw here.
        loop.runUntil([&] { return encoded; }, 600.0);
        start = Clock::now();
        if (context->save()) {
            state.SkipWithError("save failed");
            break;
        }
        held += secondsSince(start);
        state.SetIterationTime(held);
        onMain += held;
        reference += encodeOneByOne(changed);
    }
    state.counters["main_ms"] = benchmark::Counter(onMain * 1000, benchmark::Counter::kAvgIterations);
    state.counters["x_serial_encode"] = onMain / reference;
}
BENCHMARK(BM_IdleSave)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_SaveBlocking(benchmark::State& state) {
    Project project(static_cast<int>(state.range(0)));
    auto context = project.container->viewContext();
    double saving = 0, reference = 0;
    for (auto _ : state) {
        auto changed = project.edit();
        const auto start = Clock::now();
        if (context->save()) {
            state.SkipWithError("save failed");
            break;
        }
        const double held = secondsSince(start);
        state.SetIterationTime(held);
        saving += held;
        reference += encodeOneByOne(changed);
    }
    state.counters["main_ms"] = benchmark::Counter(saving * 1000, benchmark::Counter::kAvgIterations);
    state.counters["x_serial_encode"] = saving / reference;
}
BENCHMARK(BM_SaveBlocking)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// Where the time goes: one image of each kind through the store's encoding (0 photo, 1 mask, 2 map).
void BM_EncodeEach(benchmark::State& state) {
    static const ImagePtr images[] = {photo(5), painted(6, false), painted(7, true)};
    const auto& image = images[state.range(0)];
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = quorbel::graphics::encodePNG(*image, quorbel::graphics::PngEncodeOptions::fast());
        bytes = png ? png->size() : 0;
    }
    state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeEach)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The write alone: a save whose images were all encoded ahead.
void BM_Write(benchmark::State& state) {
    Project project(static_cast<int>(state.range(0)));
    auto context = project.container->viewContext();
    auto& loop = quorbel::foundation::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        project.edit();
        bool encoded = false;
        context->encodeChangesInBackground([&] { encoded = true; });
        loop.runUntil([&] { return encoded; }, 600.0);
        state.ResumeTiming();
        if (context->save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_Write)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
