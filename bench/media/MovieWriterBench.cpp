// Encoding 150 BGRA frames of 1080 × 1920 into a movie: our writer beside the ffmpeg command line tool
// with the same x264 settings (preset, CRF, profile, no B-frames, key-frame interval, BT.709 conversion),
// fed the same frames from memory in the same run. Prints the time ratio writer / ffmpeg (goal: ≤ 1.1).

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/H264Encoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

namespace {

using namespace quorbel;

// Times writing 150 synthetic 1080x1920 BGRA frames at 30 fps as H.264. One path goes through the
// asset writer into a QuickTime file; the other pipes the same frames into an ffmpeg process using
// libx264 with settings taken from H264Settings. Frames are generated once and cached before any
// timing. Each benchmark runs a single iteration per repetition, measures wall time by hand and
// reports it with SetIterationTime. The fastest repetition of each path is kept in a global, and
// main prints their ratio after all benchmarks finish.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kFrames = 150;
constexpr int kFps = 30;

// Moving gradients and a disc: smooth content, like an animated photo.
const std::vector<std::vector<std::uint8_t>>& frames() {
    static const auto all = [] {
        std::vector<std::vector<std::uint8_t>> result(kFrames);
        // The wave is long enough for x + 3 * n in the last frame: 1079 + 3 * 149 = 1526, below
        // its length of 1080 + 450 = 1530.
        std::vector<std::uint8_t> wave(kWidth + 3 * kFrames);
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = std::uint8_t(128 + 90 * std::sin(i / 37.0));
        for (int n = 0; n < kFrames; ++n) {
            auto& f = result[n];
            f.resize(std::size_t(kWidth) * kHeight * 4);
            // The disc's centre moves 3 pixels right per frame, from x = 270 to 270 + 447 = 717.
            const int cx = kWidth / 4 + n * 3;
            const int cy = kHeight / 2;
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = f.data() + std::size_t(y) * kWidth * 4;
                for (int x = 0; x < kWidth; ++x) {
                    // Radius of 200 pixels, compared squared to avoid a square root.
                    const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 200 * 200;
                    // Bytes are in B, G, R, A order. Outside the disc, blue and green are
                    // gradients across x and y, and red reads the wave shifted by 3 * n.
                    row[x * 4 + 0] = disc ? 230 : std::uint8_t(60 + 150 * x / kWidth);
                    row[x * 4 + 1] = disc ? 200 : std::uint8_t(40 + 170 * y / kHeight);
                    row[x * 4 + 2] = disc ? 40 : wave[x + 3 * n];
                    row[x * 4 + 3] = 255;
                }
            }
        }
        return result;
    }();
    return all;
}

// Removes any file left by a previous repetition so the writer and the size counter see a fresh
// path.
std::filesystem::path outputFile(const char* name) {
    const auto folder = std::filesystem::temp_directory_path() / "quorbel-media-bench";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / name);
    return folder / name;
}

// Best (least disturbed) run of each, for the ratio printed at the end.
double writerSeconds = 0;
double ffmpegSeconds = 0;

void BM_AssetWriter(benchmark::State& state) {
    // Builds the cached frames before the first timed iteration.
    frames();
    for (auto _ : state) {
        const auto path = outputFile("writer.mov");
        // The clock starts before the writer is made, so setup and finishing both fall inside the
        // measured time.
        const auto start = std::chrono::steady_clock::now();
        auto writer = media::AssetWriter::make(path, media::AVFileTypeQuickTimeMovie);
        auto input = media::AssetWriterInput::make(
            media::MediaType::video,
            media::VideoOutputSettings{media::AVVideoCodecTypeH264, kWidth, kHeight});
        auto adaptor = media::AssetWriterInputPixelBufferAdaptor::make(input);
        writer->addInput(input);
        writer->startWriting();
        writer->startSession(media::kCMTimeZero);
        auto done = std::make_shared<std::promise<void>>();
        auto index = std::make_shared<int>(0);
        // The block can run several times, once each time the input is ready again. index is
        // shared, so every call resumes at the next frame, and the loop stops as soon as the input
        // stops accepting data.
        input->requestMediaDataWhenReady(foundation::DispatchQueue::makeSerial("mediaInputQueue"), [=] {
            while (*index < kFrames && input->isReadyForMoreMediaData()) {
                // A new buffer per frame, filled by a copy, as the export fills it from the GPU.
                auto buffer = media::PixelBuffer::create(kWidth, kHeight, media::kCVPixelFormatType_32BGRA);
                const auto& source = frames()[*index];
                // Copied row by row because the buffer's bytesPerRow can exceed kWidth * 4.
                for (int y = 0; y < kHeight; ++y)
                    std::memcpy(buffer->baseAddress() + y * buffer->bytesPerRow(),
                                source.data() + y * kWidth * 4, kWidth * 4);
                adaptor->appendPixelBuffer(buffer, media::CMTimeMake(*index, kFps));
                ++*index;
            }
            // If frames remain and the writer is still writing, return and wait for the next
            // readiness call. Otherwise either all frames are in or the writer has stopped, and
            // the stream is finished.
            if (*index < kFrames && writer->status() == media::AssetWriter::Status::writing)
                return;
            // kFrames + 1 marks that finishing has begun, so a later call cannot mark the input
            // finished twice or set the promise twice.
            if (*index > kFrames)
                return;
            *index = kFrames + 1;
            input->markAsFinished();
            writer->finishWriting([done] { done->set_value(); });
        });
        // Blocks until the completion handler of finishWriting fulfils the promise.
        done->get_future().wait();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // Keeps the minimum over repetitions, where 0 means no time has been recorded yet.
        writerSeconds = writerSeconds > 0 ? std::min(writerSeconds, seconds) : seconds;
        if (writer->status() != media::AssetWriter::Status::completed)
            state.SkipWithError("the writer failed");
        state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    }
}

void BM_FfmpegCommandLine(benchmark::State& state) {
    frames();
    for (auto _ : state) {
        const auto path = outputFile("ffmpeg.mov");
        const media::H264Settings settings;
        // The key-frame interval is given in frames, kFps times the interval in seconds. The
        // output path sits in single quotes for the shell.
        const std::string command =
            "ffmpeg -v error -f rawvideo -pix_fmt bgra -s " + std::to_string(kWidth) + "x" +
            std::to_string(kHeight) + " -r " + std::to_string(kFps) +
            " -i - -vf scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p" +
            " -c:v libx264 -preset " + settings.preset + " -crf " + std::to_string(settings.crf) +
            " -profile:v high -bf 0 -g " + std::to_string(kFps * settings.keyFrameIntervalSeconds) +
            " -color_primaries bt709 -color_trc bt709 -colorspace bt709 -y '" + path.string() + "'";
        const auto start = std::chrono::steady_clock::now();
        // Starting ffmpeg is inside the timed span, as building the writer is.
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg could not be started");
            return;
        }
        for (const auto& frame : frames())
            std::fwrite(frame.data(), 1, frame.size(), pipe);
        // pclose closes ffmpeg's input, which ends the stream, and waits for the process, so the
        // time includes the end of the encode.
        const int status = pclose(pipe);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        ffmpegSeconds = ffmpegSeconds > 0 ? std::min(ffmpegSeconds, seconds) : seconds;
        // A nonzero status marks the run as failed after its time has already been recorded.
        if (status != 0)
            state.SkipWithError("ffmpeg failed");
        state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    }
}

// Each benchmark gets one iteration and three repetitions with manual time, since every iteration
// writes a whole movie.
BENCHMARK(BM_AssetWriter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegCommandLine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio prints only if both benchmarks recorded a time.
    if (writerSeconds > 0 && ffmpegSeconds > 0)
        std::printf("writer / ffmpeg time ratio (best run of each): %.3f (goal <= 1.1)\n",
                    writerSeconds / ffmpegSeconds);
    return 0;
}
