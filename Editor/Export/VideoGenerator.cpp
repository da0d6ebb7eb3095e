/*
 * Encodes the image generator's frames into a movie. A shared Run record carries each export
 * between the main thread, the serial input queue and the writer's completion. The main thread
 * sets the writer up and draws ahead. The input queue's readiness callback repeatedly copies
 * finished frames into pixel buffers and appends them at n/fps. Finishing and cancelling race
 * through the atomic `ended` flag, so exactly one of them reaches the delegate.
 */
#include "Editor/Export/VideoGenerator.h"

#include "Editor/Export/ImageGenerator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UUID.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInputMetadataAdaptor.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/PixelBuffer.h"

#include <algorithm>
#include <atomic>

using namespace quorbel;

namespace {

// The first key is stored once as movie metadata holding the identifier. The second becomes a
// timed metadata track.
constexpr const char* kContentIdentifierKey = "com.apple.quicktime.content.identifier";
constexpr const char* kStillImageTimeKey = "com.apple.quicktime.still-image-time";

// Prefers the writer's own error when it has one. It falls back to the given code and text when
// the writer is null or reports nothing.
media::MediaError runError(const std::shared_ptr<media::AssetWriter>& writer, media::MediaError::Code code,
                           const char* description) {
    if (writer) {
        if (auto error = writer->error())
            return *error;
    }
    return media::MediaError{code, description};
}

// Opaque black: what a frame shows when no texture could be rendered for it.
void fillOpaqueBlack(media::PixelBuffer& buffer) {
    // Rows are stepped by bytesPerRow rather than width × 4 because a buffer row may be padded.
    // Each pixel is four bytes with alpha last.
    for (int y = 0; y < buffer.height(); ++y) {
        std::uint8_t* row = buffer.baseAddress() + std::size_t(y) * buffer.bytesPerRow();
        for (int x = 0; x < buffer.width(); ++x) {
            row[4 * x + 0] = 0;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }
}

} // namespace

// Shared by the main thread, the input queue's closures and the finish callback. It lives as long
// as any of them holds it, while runs() only watches it weakly.
struct VideoGenerator::Run {
    std::shared_ptr<VideoGenerator> generator;
    std::string identifier;
    std::int64_t frameCount = 0;
    std::int32_t fps = 30;
    double width = 0;
    double height = 0;
    media::VideoOutputSettings settings;
    media::CMTime frameDuration;
    std::shared_ptr<media::AssetWriter> writer;
    std::shared_ptr<media::AssetWriterInput> input;
    std::shared_ptr<media::AssetWriterInputPixelBufferAdaptor> adaptor;
    std::shared_ptr<foundation::DispatchQueue> queue;
    std::int64_t frameIndex = 0; // the frames appended; the writer's queue only
    // The frames handed to the image generator; the main thread's until the writer's queue starts.
    std::int64_t drawnCount = 0;
    bool finishing = false; // the writer's queue only
    // Set by the first finishWriting completion, so a repeated completion delivers nothing more.
    std::atomic<bool> delivered{false};
    // Set on the main thread when the finish is handed over or the run is cancelled; nothing of the run
    // reaches the delegate after that, and the frame loop stops.
    std::atomic<bool> ended{false};
};

std::vector<std::weak_ptr<VideoGenerator::Run>>& VideoGenerator::runs() {
    // Function-local static, created on first use and touched only from the main thread.
    static std::vector<std::weak_ptr<Run>> running;
    return running;
}

std::shared_ptr<VideoGenerator> VideoGenerator::make(std::shared_ptr<ImageGenerator> imageGenerator) {
    // A null image generator yields no VideoGenerator at all.
    if (!imageGenerator)
        return nullptr;
    return std::shared_ptr<VideoGenerator>(new VideoGenerator(std::move(imageGenerator)));
}

VideoGenerator::VideoGenerator(std::shared_ptr<ImageGenerator> imageGenerator)
    : imageGenerator(std::move(imageGenerator)) {}

std::filesystem::path VideoGenerator::movieURL(const std::string& identifier) {
    return foundation::paths::temporaryDirectory() / (identifier + ".mov");
}

std::filesystem::path VideoGenerator::stillURL(const std::string& identifier) {
    return foundation::paths::temporaryDirectory() / (identifier + ".jpg");
}

bool VideoGenerator::isRunFileName(const std::string& name) {
    const std::filesystem::path file(name);
    if (file.extension() != ".mov" && file.extension() != ".jpg")
        return false;
    const std::string stem = file.stem().string();
    const auto identifier = foundation::UUID::fromString(stem);
    // The round trip rejects a stem that parses but differs from uuidString, for instance in
    // letter case. It also rejects any other extension, including ".MOV".
    return identifier && identifier->uuidString() == stem;
}

// Posted, never waited for: the main thread may itself be waiting for this run to stop (cancelAll), and
// after quitting nobody runs the main queue any more. Posts keep their order, so every progress call still
// comes first.
void VideoGenerator::deliverFinish(const std::shared_ptr<Run>& run, std::optional<media::MediaError> error) {
    foundation::DispatchQueue::main()->async([run, error] {
        // Whichever of finish and cancelAll sets `ended` first wins. Here a prior cancel drops the
        // finish, and setting it makes a later cancelAll skip this run.
        if (run->ended.exchange(true))
            return;
        if (auto target = run->generator->delegate.lock())
            target->videoGeneratorDidFinish(run->identifier, error);
    });
}

void VideoGenerator::cancelAll() {
    // The list is taken and then cleared, because a moved-from vector's contents are unspecified.
    // Runs that already ended or were released are skipped.
    auto running = std::move(runs());
    runs().clear();
    for (const auto& weakRun : running)
        if (auto run = weakRun.lock(); run && !run->ended.exchange(true))
            cancel(*run);
}

void VideoGenerator::cancel(Run& run) {
    run.writer->cancelWriting(); // also wakes a frame loop waiting for room in the encoder's queue
    // The frame being stored, if any, and those still drawing behind it; later calls see `ended` and return.
    run.queue->sync([&run] { run.generator->imageGenerator->discardFrames(); });
    // The error_code overload does not throw, so a file that was never written is simply passed
    // over.
    std::error_code ignored;
    std::filesystem::remove(movieURL(run.identifier), ignored);
    std::filesystem::remove(stillURL(run.identifier), ignored);
}

void VideoGenerator::generate(std::int64_t frameCount, std::int32_t fps, const std::string& identifier,
                              bool livePhoto, double width, double height) {
    auto run = std::make_shared<Run>();
    run->generator = shared_from_this();
    run->identifier = identifier;
    run->frameCount = frameCount;
    run->fps = fps;
    run->width = width;
    run->height = height;
    // HEVC is used when the HEVC highest-quality export preset is offered; otherwise H.264.
    const auto presets = media::AssetExportSession::allExportPresets();
    const bool hevc = std::find(presets.begin(), presets.end(),
                                media::AVAssetExportPresetHEVCHighestQuality) != presets.end();
    run->settings = {hevc ? media::AVVideoCodecTypeHEVC : media::AVVideoCodecTypeH264, int(width),
                     int(height)};
    // One frame's length. At 30 fps it is 1/30 s.
    run->frameDuration = media::CMTimeMake(1, fps);

    run->writer = media::AssetWriter::make(movieURL(identifier), media::AVFileTypeQuickTimeMovie);
    run->input = media::AssetWriterInput::make(media::MediaType::video, run->settings);
    run->adaptor =
        media::AssetWriterInputPixelBufferAdaptor::make(run->input, media::kCVPixelFormatType_32BGRA);
    // This run is never added to runs(), so cancelAll cannot stop its queued failure. The finish
    // is posted rather than called, so the delegate never hears back from inside generate.
    if (!run->writer || !run->adaptor || !run->writer->canAddInput(run->input)) {
        deliverFinish(run, runError(run->writer, media::MediaError::Code::invalidSettings,
                                    "The movie writer could not be created."));
        return;
    }
    run->input->setExpectedSourceFrameRate(fps);
    run->writer->addInput(run->input);

    std::shared_ptr<media::AssetWriterInputMetadataAdaptor> metadataAdaptor;
    if (livePhoto) {
        run->writer->setMetadata(
            {media::MetadataItem{kContentIdentifierKey, media::AVMetadataKeySpaceQuickTimeMetadata,
                                 identifier, media::kCMMetadataBaseDataType_UTF8}});
        // Declares the "mdta/" track format for the still-image-time item, which is written once
        // the session starts.
        auto description = media::MetadataFormatDescription::createWithMetadataSpecifications(
            {{std::string("mdta/") + kStillImageTimeKey, media::kCMMetadataBaseDataType_SInt8}});
        auto metadataInput =
            media::AssetWriterInput::make(media::MediaType::metadata, std::nullopt, description);
        metadataAdaptor = media::AssetWriterInputMetadataAdaptor::make(metadataInput);
        run->writer->addInput(metadataInput);
    }

    // The first frames draw on the renderer's threads while the encoder opens.
    drawAhead(*run);
    if (!run->writer->startWriting()) {
        // Drops the frames drawAhead already queued, since nothing will take them.
        imageGenerator->discardFrames();
        deliverFinish(run, runError(run->writer, media::MediaError::Code::cannotCreateFile,
                                    "The movie file could not be created."));
        return;
    }
    // The session starts at zero, which is where frame 0's timestamp lands.
    run->writer->startSession(media::kCMTimeZero);
    if (metadataAdaptor) {
        const media::TimedMetadataGroup group{
            {media::MetadataItem{kStillImageTimeKey, media::AVMetadataKeySpaceQuickTimeMetadata,
                                 std::int64_t(0), media::kCMMetadataBaseDataType_SInt8}},
            media::CMTimeRangeMake(media::CMTimeMake(0, 1000), media::CMTimeMake(200, 3000))};
        (void)metadataAdaptor->appendTimedMetadataGroup(group);
    }

    // Expired entries are pruned first so the list does not grow with finished runs.
    std::erase_if(runs(), [](const std::weak_ptr<Run>& other) { return other.expired(); });
    runs().push_back(run);
    run->queue = foundation::DispatchQueue::makeSerial("mediaInputQueue");
    // The writer calls this again each time the input can take more. The closure keeps the run
    // alive until the writer drops it.
    run->input->requestMediaDataWhenReady(run->queue, [run] { writeFrames(run); });
}

void VideoGenerator::drawAhead(Run& run) {
    auto& images = *run.generator->imageGenerator;
    // Stops at the image generator's in-flight cap or once every frame has been requested. Later
    // calls from writeFrames top the queue up again.
    while (run.drawnCount < run.frameCount && images.pendingFrames() < ImageGenerator::kFramesInFlight) {
        (void)images.enqueueFrame(run.width, run.height);
        ++run.drawnCount;
        ++images.frameCounter;
    }
}

void VideoGenerator::writeFrames(const std::shared_ptr<Run>& run) {
    // A run already finishing or cancelled ignores further readiness callbacks.
    if (run->finishing || run->ended)
        return;
    auto& images = *run->generator->imageGenerator;
    // `ended` is checked on each pass so that cancel stops the loop between frames.
    while (run->frameIndex < run->frameCount && run->input->isReadyForMoreMediaData() && !run->ended) {
        // The next frames are drawn on the GPU while this one is copied out and appended.
        drawAhead(*run);
        auto buffer = media::PixelBuffer::create(run->settings.width, run->settings.height,
                                                 media::kCVPixelFormatType_32BGRA, {true, true});
        if (!buffer) {
            // Setting finishing first keeps further readiness callbacks from re-entering this run.
            run->finishing = true;
            images.discardFrames();
            run->input->markAsFinished();
            run->writer->cancelWriting();
            deliverFinish(run, media::MediaError{media::MediaError::Code::invalidMediaData,
                                                 "A frame buffer could not be created."});
            return;
        }
        if (!images.takeFrame(*buffer))
            fillOpaqueBlack(*buffer);
        const media::CMTime time =
            run->frameIndex == 0
                ? media::kCMTimeZero
                : media::CMTimeAdd(media::CMTimeMake(run->frameIndex - 1, run->fps), run->frameDuration);
        (void)run->adaptor->appendPixelBuffer(buffer, time);
        ++run->frameIndex;
        // For example, 45 of 90 frames gives 0.5. The post checks `ended` again, so a cancel that
        // lands before it is delivered drops it.
        const float progress = float(run->frameIndex) / float(run->frameCount);
        foundation::DispatchQueue::main()->async([run, progress] {
            if (auto target = run->generator->delegate.lock(); target && !run->ended)
                target->videoGeneratorDidProgress(progress);
        });
    }
    const bool failed = run->writer->status() == media::AssetWriter::Status::failed;
    // With frames left and the writer healthy, this waits for the next readiness callback. A
    // failed writer finishes early so that its error is reported.
    if ((run->frameIndex < run->frameCount && !failed) || run->ended)
        return;
    finish(run);
}

void VideoGenerator::finish(const std::shared_ptr<Run>& run) {
    // Blocks writeFrames from appending after markAsFinished.
    run->finishing = true;
    run->generator->imageGenerator->discardFrames();
    run->input->markAsFinished();
    run->writer->finishWriting([run] {
        if (run->delivered.exchange(true))
            return;
        std::optional<media::MediaError> error;
        // Any status other than completed, including failed or cancelled, becomes an error.
        if (run->writer->status() != media::AssetWriter::Status::completed)
            error =
                runError(run->writer, media::MediaError::Code::unknown, "The movie could not be written.");
        deliverFinish(run, error);
    });
}
