// Lanczos downscale against libswscale's SWS_LANCZOS, and a fast PNG encode against libpng's defaults,
// measured in one run; the ratios are printed at the end.
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Resample.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace quorbel::graphics;

// Compares two pairs of operations: a Lanczos downscale of a 4032x3024 image to 1080x1440 against
// libswscale's Lanczos, and PNG encoding of a 1080x1920 image with fast options against default
// options. Both inputs are the one fixture photo, rescaled once per size. A console reporter
// subclass records each run's real time, process CPU time and encoded byte count by benchmark
// name. After all benchmarks finish, main looks those figures up and prints the two ratios.
constexpr int sourceWidth = 4032, sourceHeight = 3024;
constexpr int targetWidth = 1080, targetHeight = 1440;
constexpr int pngWidth = 1080, pngHeight = 1920;

// Real photo content at the sizes the benchmarks need (made once, not measured).
std::shared_ptr<const Image> photoAt(int width, int height) {
    // Static, so the fixture file is decoded only once. Each call still returns a fresh rescale,
    // which lanczosSource and pngSource keep in their own statics.
    static auto photo =
        imageWithContentsOfFile(std::string(QUORBEL_FIXTURES_DIR) + "/photos/iphone_hdr_YES.jpg");
    if (!photo)
        return nullptr;
    return lanczosScaled(*photo, width, height);
}

const Image& lanczosSource() {
    static auto image = photoAt(sourceWidth, sourceHeight);
    return *image;
}

const Image& pngSource() {
    static auto image = photoAt(pngWidth, pngHeight);
    return *image;
}

void LanczosOurs(benchmark::State& state) {
    const Image& source = lanczosSource();
    // Tightly packed RGBA output with a row stride of 4 * 1080 bytes.
    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(targetWidth) * targetHeight);
    for (auto _ : state) {
        lanczosScale({source.pixels().data(), source.width(), source.height(), source.bytesPerRow()},
                     {out.data(), targetWidth, targetHeight, 4 * static_cast<std::size_t>(targetWidth)});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(LanczosOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void LanczosSwscale(benchmark::State& state) {
    const Image& source = lanczosSource();
    // The scaler context is built outside the loop so its setup is not timed, as the output buffer
    // of LanczosOurs is also made once.
    SwsContext* context =
        sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_RGBA, targetWidth, targetHeight, AV_PIX_FMT_RGBA,
                       SWS_LANCZOS, nullptr, nullptr, nullptr);
    if (!context) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(targetWidth) * targetHeight);
    const std::uint8_t* sourcePlanes[] = {source.pixels().data()};
    const int sourceStrides[] = {static_cast<int>(source.bytesPerRow())};
    std::uint8_t* outPlanes[] = {out.data()};
    const int outStrides[] = {4 * targetWidth};
    for (auto _ : state) {
        // The whole source is one slice, rows 0 to sourceHeight.
        sws_scale(context, sourcePlanes, sourceStrides, 0, sourceHeight, outPlanes, outStrides);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(context);
}
BENCHMARK(LanczosSwscale)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void encodePngWith(benchmark::State& state, const PngEncodeOptions& options) {
    const Image& source = pngSource();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto data = encodePNG(source, options);
        // A failed encode counts as 0 bytes, and only the last iteration's size reaches the
        // counter.
        bytes = data ? data->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void PngEncodeFast(benchmark::State& state) {
    encodePngWith(state, PngEncodeOptions::fast());
}
BENCHMARK(PngEncodeFast)->Unit(benchmark::kMillisecond)->UseRealTime();

void PngEncodeLibpngDefaults(benchmark::State& state) {
    encodePngWith(state, PngEncodeOptions{});
}
BENCHMARK(PngEncodeLibpngDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration and counters for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregate rows and runs with no iterations. A later repetition with the same
            // name overwrites the figures of an earlier one.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            // Adjusted times are in the benchmark's unit, which is milliseconds for all four here.
            milliseconds[name] = run.GetAdjustedRealTime();
            cpuMilliseconds[name] = run.GetAdjustedCPUTime();
            if (auto bytes = run.counters.find("bytes"); bytes != run.counters.end())
                sizes[name] = bytes->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
    std::map<std::string, double> cpuMilliseconds; // all threads of the process
    std::map<std::string, double> sizes;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto lookup = [](const std::map<std::string, double>& values, const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? 0.0 : it->second;
    };
    // UseRealTime appends /real_time to a name, and MeasureProcessCPUTime puts /process_time
    // before that. The Lanczos runs are therefore found under the second form and the PNG runs
    // under the first.
    auto time = [&](const char* name) {
        const std::string plain = std::string(name) + "/real_time";
        const double found = lookup(reporter.milliseconds, plain);
        return found > 0 ? found
                         : lookup(reporter.milliseconds, std::string(name) + "/process_time/real_time");
    };
    auto cpu = [&](const char* name) {
        // Only the Lanczos benchmarks measure process CPU time, so this is 0 for any other name.
        return lookup(reporter.cpuMilliseconds, std::string(name) + "/process_time/real_time");
    };
    auto size = [&](const char* name) {
        auto it = reporter.sizes.find(std::string(name) + "/real_time");
        return it == reporter.sizes.end() ? 0.0 : it->second;
    };
    // Prints only when both sides ran. The max keeps the CPU ratio's denominator above zero; for
    // example, 120 ms over 80 ms prints 1.50.
    if (time("LanczosOurs") > 0 && time("LanczosSwscale") > 0)
        std::printf("lanczos %dx%d -> %dx%d: ours / swscale wall time = %.2f (goal <= 1.5), CPU time of all "
                    "threads = %.2f\n",
                    sourceWidth, sourceHeight, targetWidth, targetHeight,
                    time("LanczosOurs") / time("LanczosSwscale"),
                    cpu("LanczosOurs") / std::max(1e-9, cpu("LanczosSwscale")));
    // The size ratio is the fast encode's bytes over those of the defaults, with the denominator
    // floored at 1.
    if (time("PngEncodeFast") > 0 && time("PngEncodeLibpngDefaults") > 0)
        std::printf("png %dx%d: fast / libpng defaults time = %.2f, size = %.2f\n", pngWidth, pngHeight,
                    time("PngEncodeFast") / time("PngEncodeLibpngDefaults"),
                    size("PngEncodeFast") / std::max(1.0, size("PngEncodeLibpngDefaults")));
    benchmark::Shutdown();
    return 0;
}
