// A 5-second 1080 × 1920 export of a project with 1 and 3 displaced layers: frames per second of our export
// (offscreen render, read-back and encoding on their own threads) beside the ffmpeg command line doing the
// same job (displace filter, libx264 preset fast, CRF 18) on the same photo and map in the same run. Goal:
// at least 1.5 × ffmpeg's frames per second for 1 layer. Peak memory (VmHWM) is reported after each run and
// must not grow with the duration.
//
// x_encode_only: the export's frames per second ÷ those of the encoder alone, run right after it on the
// export's own first frames (up to 150, converted and held in memory beforehand) at the movie's settings.
// It shows how close the export comes to the encoder's own limit; goal at least 0.8.

#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Editor/Canvas/TextureReadback.h"
#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/VideoGenerator.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "bench/support/ProcessMemory.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/QuickTimeMuxer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace quorbel;

constexpr double kWidth = 1080;
constexpr double kHeight = 1920;
const std::filesystem::path kPhoto = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "DSCN0010.jpg";

std::shared_ptr<const graphics::Image> displacementMap() {
    constexpr int side = 256;
    std::vector<std::uint8_t> pixels(side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &pixels[(y * side + x) * 4];
            p[0] = std::uint8_t(x);
            p[1] = 255;
            p[2] = std::uint8_t(y);
            p[3] = 255;
        }
    return graphics::Image::adopt(side, side, std::move(pixels));
}

std::filesystem::path mapFile() {
    const auto file = std::filesystem::temp_directory_path() / "quorbel-export-bench-map.png";
    auto bytes = graphics::encodePNG(*displacementMap());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return file;
}

class Finish : public VideoGeneratorDelegate {
public:
    void videoGeneratorDidProgress(float) override {}
    void videoGeneratorDidFinish(const std::string&, const std::optional<media::MediaError>& e) override {
        done = true;
        error = e;
    }
    bool done = false;
    std::optional<media::MediaError> error;
};

struct Scene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CanvasViewController> host;
};

Scene makeScene(int layers) {
    ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    ui::Screen::main().configure({200, 400}, 1);
    Scene scene;
    scene.window = ui::Window::make({.headless = true, .size = ui::Size{200, 400}, .scale = 1.0});
    scene.host = CanvasViewController::make();
    scene.host->canvasSize = {kWidth, kHeight};
    scene.window->setRootViewController(scene.host);
    scene.window->layoutIfNeeded();
    auto photo = graphics::imageWithContentsOfFile(kPhoto);
    for (int i = 0; i < layers; ++i) {
        const foundation::UUID id;
        scene.host->addLayer(photo, std::nullopt, id, true, false);
        auto node = scene.host->layerNode(id);
        node->setDisplaceImage(displacementMap());
        node->animationSpeed = 0.2f * float(i + 1);
    }
    scene.host->isPaused = true;
    scene.host->canvas->setIsPaused(true);
    return scene;
}

// The first `frameCount` frames of an export of the scene, rendered, read back and converted as the writer
// converts them, then fed to the encoder at the movie's settings: frames per second of the encoding alone.
double encodeOnlyFramesPerSecond(const Scene& scene, int frameCount) {
    auto generator = ImageGenerator::make(scene.host->canvas);
    auto converter = media::BgraToYuvConverter::make(int(kWidth), int(kHeight));
    auto buffer = media::PixelBuffer::create(int(kWidth), int(kHeight), media::kCVPixelFormatType_32BGRA);
    std::vector<std::unique_ptr<media::YuvFrame>> frames;
    for (int i = 0; i < frameCount; ++i) {
        if (auto texture = generator->renderFrame(kWidth, kHeight))
            copyToPixelBuffer(*texture, *buffer, graphics::Rect{0, 0, kWidth, kHeight});
        ++generator->frameCounter;
        // The converter reuses its frame unless someone else holds it: each kept reference keeps a picture.
        const media::YuvFrame* converted = converter->convert(buffer->baseAddress(), buffer->bytesPerRow());
        frames.push_back(converted ? std::make_unique<media::YuvFrame>(av_frame_clone(converted->get()))
                                   : nullptr);
    }
    media::H264Settings settings;
    settings.width = int(kWidth);
    settings.height = int(kHeight);
    std::string error;
    auto encoder = media::H264Encoder::open(settings, media::QuickTimeMuxer::kTimescale, &error);
    if (!encoder)
        return 0;
    std::size_t bytes = 0;
    const auto sink = [&bytes](media::EncodedFrame&& frame) {
        bytes += frame.data.size();
        return true;
    };
    const int frameTime = media::QuickTimeMuxer::kTimescale / 30;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frameCount; ++i)
        if (!frames[i] || !encoder->encode(*frames[i], std::int64_t(i) * frameTime, sink, &error))
            return 0;
    if (!encoder->finish(sink, &error) || bytes == 0)
        return 0;
    return frameCount / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Export(benchmark::State& state) {
    const int layers = int(state.range(0));
    const int frameCount = int(state.range(1)) * 30;
    Scene scene = makeScene(layers);
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto finish = std::make_shared<Finish>();
        auto writer = VideoGenerator::make(ImageGenerator::make(scene.host->canvas));
        writer->delegate = finish;
        const std::string id = foundation::UUID().uuidString();
        writer->generate(frameCount, 30, id, false, kWidth, kHeight);
        foundation::RunLoop::main().runUntil([&] { return finish->done; }, 600.0);
        if (finish->error)
            state.SkipWithError(finish->error->localizedDescription.c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::filesystem::remove(VideoGenerator::movieURL(id));
        frames += frameCount;
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // The process's high-water mark so far; the encoder-only reference below is left out of every reading.
    state.counters["peak_MiB"] = static_cast<double>(quorbel::bench::statusKilobytes("VmHWM:")) / 1024;
    const double encodeOnly = encodeOnlyFramesPerSecond(scene, std::min(frameCount, 150));
    malloc_trim(0); // the reference's pictures go back to the system before the next run's peak counts
    quorbel::bench::resetPeakMemory();
    state.counters["encode_only_fps"] = encodeOnly;
    state.counters["x_encode_only"] = encodeOnly > 0 ? frames / seconds / encodeOnly : 0;
}
// Layers × seconds; the 20-second run comes last, so a peak that grew with the duration would show there.
BENCHMARK(BM_Export)
    ->Args({1, 5})
    ->Args({3, 5})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_FfmpegDisplace(benchmark::State& state) {
    const auto map = mapFile();
    const auto out = std::filesystem::temp_directory_path() / "quorbel-export-bench-ffmpeg.mov";
    const std::string command = std::string(QUORBEL_FFMPEG_DISPLACE) + " '" + kPhoto.string() + "' '" +
                                map.string() + "' '" + out.string() + "' 5 1080x1920 >/dev/null 2>&1";
    double frames = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        frames += 150;
    }
    std::filesystem::remove(out);
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDisplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
