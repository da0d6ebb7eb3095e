/*
 * Supplies the media tests with file helpers, a synthetic frame pattern, a movie writer and
 * ffprobe/ffmpeg wrappers. writeMovie adds inputs to an AssetWriter, starts writing and begins a
 * session at time zero. A callback on a serial queue then pulls frames made by fillFrame until all
 * are appended, and writeMovie waits for finishWriting. framePixels produces the same pattern, so
 * tests can compare expected pixels with the frames decodeFrames gets back from ffmpeg, scored
 * with psnr.
 */
#include "MovieTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AssetWriterInputMetadataAdaptor.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>

namespace quorbel::media::testing {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which callers treat as a missing
    // fixture.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Opening for output truncates any existing file before the bytes are written.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::filesystem::path outputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QUORBEL_TEST_OUTPUT) / "media";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    // Anything already at the path, file or folder, is removed so a run never reads the previous
    // run's output.
    std::filesystem::remove_all(path);
    return path;
}

namespace {

void fillRows(std::uint8_t* base, std::size_t stride, int width, int height, int frameIndex) {
    // Pixels are laid out B, G, R, A. The disc's centre moves from 0.3 to 0.7 of the width over a
    // 60-frame cycle, then jumps back.
    const double cx = width * (0.3 + 0.4 * ((frameIndex % 60) / 60.0));
    const double cy = height * 0.5;
    const double radius = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = base + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy) / radius;
            // The radius is 0.3 of the shorter side. disc is 1 up to half the radius, 0.5 at the
            // radius and 0 from 1.5 radii outward, blending the background into a fixed colour.
            const double disc = std::clamp(1.5 - d, 0.0, 1.0); // soft edge
            // The red wave shifts 3 pixels per frame, and max(1, ...) below keeps a side of 1 from
            // dividing by zero. Every channel stays within 0..255, so the casts never wrap.
            const double r = 128 + 90 * std::sin((x + frameIndex * 3) / 17.0);
            const double g = 40 + 170.0 * y / std::max(1, height - 1);
            const double b = 60 + 150.0 * x / std::max(1, width - 1);
            row[x * 4 + 0] = std::uint8_t(std::lround(b * (1 - disc) + 230 * disc));
            row[x * 4 + 1] = std::uint8_t(std::lround(g * (1 - disc) + 200 * disc));
            row[x * 4 + 2] = std::uint8_t(std::lround(r * (1 - disc) + 40 * disc));
            row[x * 4 + 3] = 255;
        }
    }
}

} // namespace

void fillFrame(PixelBuffer& buffer, int frameIndex) {
    // Rows are addressed through bytesPerRow, which may be wider than width*4, while framePixels
    // packs rows tightly.
    fillRows(buffer.baseAddress(), buffer.bytesPerRow(), buffer.width(), buffer.height(), frameIndex);
}

std::vector<std::uint8_t> framePixels(int width, int height, int frameIndex) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    fillRows(pixels.data(), std::size_t(width) * 4, width, height, frameIndex);
    return pixels;
}

MovieResult writeMovie(const MovieRequest& request) {
    MovieResult result;
    auto writer = AssetWriter::make(request.path, AVFileTypeQuickTimeMovie);
    result.writer = writer;
    auto input = AssetWriterInput::make(
        MediaType::video, VideoOutputSettings{AVVideoCodecTypeH264, request.width, request.height});
    auto adaptor = AssetWriterInputPixelBufferAdaptor::make(input, kCVPixelFormatType_32BGRA);
    writer->addInput(input);

    std::shared_ptr<AssetWriterInputMetadataAdaptor> metadataAdaptor;
    // A live identifier adds a movie-level content identifier and a timed metadata track for the
    // still-image-time key, both set up before startWriting.
    if (request.liveIdentifier) {
        writer->setMetadata(
            {MetadataItem{"com.apple.quicktime.content.identifier", AVMetadataKeySpaceQuickTimeMetadata,
                          *request.liveIdentifier, kCMMetadataBaseDataType_UTF8}});
        auto description = MetadataFormatDescription::createWithMetadataSpecifications(
            {{"mdta/com.apple.quicktime.still-image-time", kCMMetadataBaseDataType_SInt8}});
        auto metadataInput = AssetWriterInput::make(MediaType::metadata, std::nullopt, description);
        metadataAdaptor = AssetWriterInputMetadataAdaptor::make(metadataInput);
        writer->addInput(metadataInput);
    }

    // If writing cannot start, the status and error are returned at once and no frame is appended.
    if (!writer->startWriting()) {
        result.status = writer->status();
        result.error = writer->error();
        return result;
    }
    writer->startSession(kCMTimeZero);
    if (metadataAdaptor) {
        // One still-image-time item with value 0 covers a range that starts at 0 and lasts
        // 200/3000 s.
        TimedMetadataGroup group{
            {MetadataItem{"com.apple.quicktime.still-image-time", AVMetadataKeySpaceQuickTimeMetadata,
                          std::int64_t(0), kCMMetadataBaseDataType_SInt8}},
            CMTimeRangeMake(CMTimeMake(0, 1000), CMTimeMake(200, 3000))};
        metadataAdaptor->appendTimedMetadataGroup(group);
    }

    // The callback is copied into the queue, so the promise and the frame counter live in
    // shared_ptrs whose state survives between calls.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    auto frameIndex = std::make_shared<std::int64_t>(0);
    const CMTime frameDuration = CMTimeMake(1, request.fps);
    auto queue = foundation::DispatchQueue::makeSerial("mediaInputQueue");
    input->requestMediaDataWhenReady(queue, [=] {
        // Each call appends as many frames as the input will take, then returns when it stops
        // being ready and waits to be called again.
        while (*frameIndex < request.frameCount && input->isReadyForMoreMediaData()) {
            auto buffer =
                PixelBuffer::create(request.width, request.height, kCVPixelFormatType_32BGRA, {true, true});
            fillFrame(*buffer, int(*frameIndex));
            // Frame n gets (n - 1)/fps + 1/fps = n/fps; at 30 fps, frame 3 is at 0.1 s.
            const CMTime time = *frameIndex == 0
                                    ? kCMTimeZero
                                    : CMTimeAdd(CMTimeMake(*frameIndex - 1, request.fps), frameDuration);
            adaptor->appendPixelBuffer(buffer, time);
            ++*frameIndex;
        }
        const bool failed = writer->status() == AssetWriter::Status::failed;
        // Finishing starts only when every frame is in or the writer has failed.
        if (*frameIndex < request.frameCount && !failed)
            return;
        // frameCount + 1 marks that finishing has started, so later calls neither append nor call
        // markAsFinished and finishWriting again.
        if (*frameIndex == request.frameCount + 1) // finish was already asked for
            return;
        *frameIndex = request.frameCount + 1;
        input->markAsFinished();
        writer->finishWriting([done] { done->set_value(); });
    });
    // The wait is bounded at 120 seconds. On timeout completionCalled is false, and the status
    // read afterwards is whatever the writer has reached.
    result.completionCalled = finished.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    result.status = writer->status();
    result.error = writer->error();
    return result;
}

std::optional<std::string> run(const std::string& command) {
    // Standard error is discarded; only the command's standard output is collected, in reads of up
    // to 64 KiB.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    std::array<char, 65536> chunk;
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
        output.append(chunk.data(), n);
    // release() hands the stream to this pclose so the deleter does not close it a second time. A
    // nonzero exit status gives no output at all.
    const int status = pclose(pipe.release());
    if (status != 0)
        return std::nullopt;
    return output;
}

std::optional<std::string> ProbeResult::stream(std::size_t index, const std::string& key) const {
    // A missing stream index or key gives nullopt rather than throwing.
    if (index >= streams.size() || !streams[index].contains(key))
        return std::nullopt;
    return streams[index].at(key);
}

std::optional<std::string> ProbeResult::container(const std::string& key) const {
    if (!format.contains(key))
        return std::nullopt;
    return format.at(key);
}

std::optional<ProbeResult> probeMovie(const std::filesystem::path& movie) {
    const auto output =
        run("ffprobe -v error -count_frames -show_streams -show_format '" + movie.string() + "'");
    if (!output)
        return std::nullopt;
    ProbeResult result;
    std::map<std::string, std::string>* section = nullptr;
    std::size_t start = 0;
    while (start < output->size()) {
        std::size_t end = output->find('\n', start);
        if (end == std::string::npos)
            end = output->size();
        const std::string line = output->substr(start, end - start);
        start = end + 1;
        // ffprobe's default output puts each section between a [STREAM] or [FORMAT] line and a
        // closing [/...] line, with key=value lines inside. Lines outside a section are ignored,
        // and values split at the first '='.
        if (line == "[STREAM]")
            section = &result.streams.emplace_back();
        else if (line == "[FORMAT]")
            section = &result.format;
        else if (line.starts_with("[/"))
            section = nullptr;
        else if (const auto eq = line.find('='); section && eq != std::string::npos)
            (*section)[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

std::vector<std::vector<std::uint8_t>> decodeFrames(const std::filesystem::path& movie, int codedWidth,
                                                    int codedHeight) {
    const auto output =
        run("ffmpeg -v error -i '" + movie.string() +
            "' -vf scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=accurate_rnd+full_chroma_int"
            " -f rawvideo -pix_fmt bgra -");
    std::vector<std::vector<std::uint8_t>> frames;
    if (!output)
        return frames;
    const std::size_t frameSize = std::size_t(codedWidth) * codedHeight * 4;
    // Output is split into frames of codedWidth*codedHeight*4 bytes, 61440 for 96x160. A trailing
    // partial frame is dropped, and a failed run gives no frames.
    for (std::size_t at = 0; at + frameSize <= output->size(); at += frameSize)
        frames.emplace_back(output->begin() + std::ptrdiff_t(at),
                            output->begin() + std::ptrdiff_t(at + frameSize));
    return frames;
}

double psnr(const std::uint8_t* a, std::size_t aStride, const std::uint8_t* b, std::size_t bStride, int width,
            int height) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the first three bytes of each 4-byte pixel count, so alpha is ignored.
            for (int c = 0; c < 3; ++c) {
                const double d = double(a[y * aStride + x * 4 + c]) - double(b[y * bStride + x * 4 + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (double(width) * height * 3);
    // Identical images give 99 instead of infinity. For example, an MSE of 6.5 gives
    // 10*log10(65025/6.5), about 40 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace quorbel::media::testing
