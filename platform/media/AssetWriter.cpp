/*
 * Writes a QuickTime movie with at most one H.264 video track plus timed-metadata tracks. Inputs
 * and metadata are added before startWriting, which creates the file, encoder, converter and
 * tracks, then starts two threads. Appends validate under one mutex and queue jobs in jobs_. The
 * converter thread turns BGRA frames into YUV pictures and passes every job, in order, to
 * converted_. The detached worker thread encodes and muxes those jobs, runs the finish job, then
 * tears down. The single condition variable changed_ wakes appenders, both threads and
 * cancelWriting alike, and each waiter rechecks status_.
 */
#include "platform/media/AssetWriter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AtomBuffer.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/MetadataTypes.h"
#include "platform/media/PixelBuffer.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace quorbel::media {

namespace {

// Frames appended but not yet converted; enough to overlap drawing with converting and encoding.
constexpr int kQueuedFrameCapacity = 3;
// Frames converted but not yet encoded: the next picture is ready when the encoder takes one.
constexpr int kConvertedFrameCapacity = 2;
// Conversion threads: one per core.
constexpr int kConversionThreads = 0;
// canAddInput rejects video settings whose width or height exceeds this.
constexpr int kMaxVideoSide = 8192;
// How often an idle writer's thread checks whether everyone else has let go of the writer.
constexpr auto kIdleCheck = std::chrono::milliseconds(250);

MediaError makeError(MediaError::Code code, std::string text) {
    return MediaError{code, std::move(text)};
}

} // namespace

AssetWriter::AssetWriter(std::filesystem::path outputURL) : outputURL_(std::move(outputURL)) {}

// The writer's thread holds the writer while it runs, so by now nothing writes the file.
AssetWriter::~AssetWriter() = default;

// Only the QuickTime movie file type and a non-empty path are accepted. The writer is owned by a
// shared_ptr from the start, so weak_from_this in addInput and shared_from_this in startWriting
// have an owner.
std::shared_ptr<AssetWriter> AssetWriter::make(std::filesystem::path outputURL, std::string_view fileType) {
    if (fileType != AVFileTypeQuickTimeMovie || outputURL.empty())
        return nullptr;
    return std::shared_ptr<AssetWriter>(new AssetWriter(std::move(outputURL)));
}

// Inputs can only be accepted before writing starts. The same input twice or a second video input
// is refused. Video needs H.264 settings with sides in 1...8192, and other inputs need a format
// hint.
bool AssetWriter::canAddInput(const std::shared_ptr<AssetWriterInput>& input) const {
    if (!input)
        return false;
    std::lock_guard lock(mutex_);
    if (status_ != Status::unknown)
        return false;
    for (const auto& existing : inputs_) {
        if (existing == input ||
            (input->mediaType() == MediaType::video && existing->mediaType() == MediaType::video))
            return false;
    }
    if (input->mediaType() == MediaType::video) {
        const auto& settings = input->outputSettings();
        return settings && settings->codec == AVVideoCodecTypeH264 && settings->width > 0 &&
               settings->height > 0 && settings->width <= kMaxVideoSide && settings->height <= kMaxVideoSide;
    }
    return input->sourceFormatHint() != nullptr;
}

void AssetWriter::addInput(const std::shared_ptr<AssetWriterInput>& input) {
    if (!canAddInput(input))
        return;
    {
        std::lock_guard lock(mutex_);
        inputs_.push_back(input);
    }
    std::lock_guard inputLock(input->mutex_);
    // The input holds only a weak pointer back, so inputs owned by the writer do not raise its use
    // count, which the worker's idle check relies on.
    input->writer_ = weak_from_this();
}

std::vector<std::shared_ptr<AssetWriterInput>> AssetWriter::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

// Metadata set after writing has started is silently ignored.
void AssetWriter::setMetadata(std::vector<MetadataItem> items) {
    std::lock_guard lock(mutex_);
    if (status_ == Status::unknown)
        metadata_ = std::move(items);
}

std::vector<MetadataItem> AssetWriter::metadata() const {
    std::lock_guard lock(mutex_);
    return metadata_;
}

AssetWriter::Status AssetWriter::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<MediaError> AssetWriter::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool AssetWriter::hasEnded() const {
    std::lock_guard lock(mutex_);
    return status_ == Status::completed || status_ == Status::failed || status_ == Status::cancelled;
}

// Metadata inputs are ready whenever writing is in progress. Video inputs are ready only while
// fewer than three frames wait for conversion. Nothing is ready once a finish has been requested.
bool AssetWriter::isReady(const AssetWriterInput& input) const {
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing || finishRequested_)
        return false;
    return input.mediaType() != MediaType::video || queuedFrames_ < kQueuedFrameCapacity;
}

bool AssetWriter::startWriting() {
    std::unique_lock lock(mutex_);
    if (status_ != Status::unknown)
        return false;
    // Undoes partial setup and deletes the file only if this call created it, so a file that
    // already existed is never removed.
    auto failStart = [&](MediaError error) {
        encoder_.reset();
        converter_.reset();
        muxer_.reset();
        if (fileCreated_) {
            std::error_code ignored;
            std::filesystem::remove(outputURL_, ignored);
            fileCreated_ = false;
        }
        status_ = Status::failed;
        error_ = std::move(error);
        return false;
    };
    if (inputs_.empty())
        return failStart(makeError(MediaError::Code::invalidSettings, "The movie has no inputs to write."));

    movieMetadata_.clear();
    // Every metadata item must be a QuickTime metadata key with a known type and an encodable
    // value. One bad item fails the whole start.
    for (const MetadataItem& item : metadata_) {
        const auto type = wellKnownTypeFor(item.dataType);
        auto value = encodeMetadataValue(item.value, item.dataType);
        if (item.keySpace != AVMetadataKeySpaceQuickTimeMetadata || item.key.empty() || !type || !value)
            return failStart(makeError(MediaError::Code::invalidSettings,
                                       "The metadata item \"" + item.key + "\" cannot be written."));
        movieMetadata_.push_back(MovieMetadataEntry{item.key, *type, std::move(*value)});
    }

    std::error_code existsError;
    // symlink_status is used so that a dangling symbolic link also counts as an existing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(outputURL_, existsError)))
        return failStart(makeError(MediaError::Code::fileExists,
                                   "The file \"" + outputURL_.filename().string() + "\" already exists."));
    std::string muxerError;
    muxer_ = QuickTimeMuxer::create(outputURL_, &muxerError);
    if (!muxer_)
        return failStart(makeError(MediaError::Code::cannotCreateFile, muxerError));
    fileCreated_ = true;

    for (const auto& input : inputs_) {
        if (input->mediaType() == MediaType::video) {
            const VideoOutputSettings& settings = *input->outputSettings();
            H264Settings encoderSettings;
            encoderSettings.width = settings.width;
            encoderSettings.height = settings.height;
            encoderSettings.expectedFrameRate = input->expectedSourceFrameRate();
            std::string encoderError;
            encoder_ = H264Encoder::open(encoderSettings, QuickTimeMuxer::kTimescale, &encoderError);
            if (!encoder_)
                return failStart(makeError(MediaError::Code::encoderFailed, encoderError));
            converter_ = BgraToYuvConverter::make(settings.width, settings.height, kConversionThreads);
            if (!converter_)
                return failStart(
                    makeError(MediaError::Code::encoderFailed, "The frame converter could not be set up."));
            // This gives ticks per frame in the muxer timescale: a timescale of T at 30 fps gives
            // T/30. A frame rate of 0 or below is treated as 1, which avoids dividing by zero.
            defaultFrameDuration_ =
                QuickTimeMuxer::kTimescale / std::max(1, input->expectedSourceFrameRate());
            VideoTrackFormat format;
            format.width = settings.width;
            format.height = settings.height;
            format.codedWidth = encoder_->codedWidth();
            format.codedHeight = encoder_->codedHeight();
            format.avcDecoderConfiguration = encoder_->decoderConfiguration();
            // Appends read this only after seeing status `writing`, set below under the same lock.
            input->track_ = muxer_->addVideoTrack(std::move(format));
        } else {
            std::vector<MetadataTrackKey> keys;
            for (const MetadataSpecification& spec : input->sourceFormatHint()->metadataSpecs()) {
                // An identifier is split at its first slash into key space and key. Without a
                // slash, npos + 1 wraps to 0, so both parts are the whole identifier.
                const auto slash = spec.identifier.find('/');
                keys.push_back(MetadataTrackKey{spec.identifier.substr(0, slash),
                                                spec.identifier.substr(slash + 1),
                                                *wellKnownTypeFor(spec.dataType)});
            }
            input->track_ = muxer_->addMetadataTrack(std::move(keys));
        }
    }

    // The converter thread gets the raw pointer because tearDown joins it. The detached worker
    // gets a shared_ptr, which keeps the writer alive until its tearDown ends. Inputs are notified
    // only after the lock is released.
    status_ = Status::writing;
    workerRunning_ = true;
    converterThread_ = std::thread(&AssetWriter::runConverter, this);
    std::thread(&AssetWriter::runWorker, shared_from_this()).detach();
    lock.unlock();
    notifyInputs();
    return true;
}

// The first valid start time wins, and later calls are ignored.
void AssetWriter::startSession(CMTime sourceTime) {
    std::lock_guard lock(mutex_);
    if (!sessionStart_ && sourceTime.isValid())
        sessionStart_ = sourceTime;
}

// An end time is kept only once a session has started, and the latest call wins.
void AssetWriter::endSession(CMTime sourceTime) {
    std::lock_guard lock(mutex_);
    if (sessionStart_ && sourceTime.isValid())
        sessionEnd_ = sourceTime;
}

// Converts a time into muxer ticks relative to the session start. A start at 10 s and a time of
// 10.5 s give half a second of ticks. Callers hold mutex_.
std::optional<std::int64_t> AssetWriter::sessionTime(CMTime time) const {
    if (!sessionStart_ || !time.isValid())
        return std::nullopt;
    const std::int64_t start = sessionStart_->convertScale(QuickTimeMuxer::kTimescale);
    return time.convertScale(QuickTimeMuxer::kTimescale) - start;
}

// Only a writer that is writing or not yet started moves to failed; completed, failed and
// cancelled states keep their first outcome. Pending and converted work is dropped, and everyone
// waiting is woken to see the new status. It always returns false so callers can return its result
// directly.
bool AssetWriter::failLocked(MediaError error, std::unique_lock<std::mutex>&) {
    if (status_ == Status::writing || status_ == Status::unknown) {
        status_ = Status::failed;
        error_ = std::move(error);
        jobs_.clear();
        queuedFrames_ = 0;
        converted_.clear();
        convertedFrames_ = 0;
        changed_.notify_all();
    }
    return false;
}

bool AssetWriter::fail(MediaError error) {
    std::unique_lock lock(mutex_);
    return failLocked(std::move(error), lock);
}

// Only video frames count against the queue capacity; metadata and finish jobs never block an
// appender.
void AssetWriter::enqueue(Job job, std::unique_lock<std::mutex>&) {
    if (job.kind == Job::Kind::videoFrame)
        ++queuedFrames_;
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

// Blocks while three frames are queued. Returns false with no new error if writing has ended. Any
// other rejection fails the whole writer, not just this frame.
bool AssetWriter::appendPixelBuffer(AssetWriterInput& input, std::shared_ptr<const PixelBuffer> buffer,
                                    CMTime presentationTime) {
    const bool inputFinished = input.isFinished();
    std::unique_lock lock(mutex_);
    // Checked and queued under one lock, after the wait, so frames from racing appenders keep their order.
    changed_.wait(lock, [&] { return status_ != Status::writing || queuedFrames_ < kQueuedFrameCapacity; });
    if (status_ != Status::writing)
        return false;
    if (inputFinished || finishRequested_)
        return failLocked(makeError(MediaError::Code::operationNotAllowed,
                                    "A video frame was appended after the input was marked as finished."),
                          lock);
    const auto settings = *input.outputSettings();
    if (!buffer || buffer->pixelFormat() != kCVPixelFormatType_32BGRA || buffer->width() != settings.width ||
        buffer->height() != settings.height)
        return failLocked(makeError(MediaError::Code::invalidMediaData,
                                    "A video frame does not have the size of the movie."),
                          lock);
    const auto relative = sessionTime(presentationTime);
    if (!relative)
        return failLocked(makeError(MediaError::Code::operationNotAllowed,
                                    "A video frame was appended before the writing session started."),
                          lock);
    // Presentation times must rise strictly: a frame at the same tick as the previous one fails.
    if (*relative < 0 || (input.lastTime_ && *relative <= *input.lastTime_))
        return failLocked(makeError(MediaError::Code::invalidMediaData,
                                    "Video frames must come in order of their presentation times."),
                          lock);
    input.lastTime_ = *relative;
    enqueue(Job{Job::Kind::videoFrame, input.track_, std::move(buffer), {}, *relative, 0, nullptr}, lock);
    return true;
}

// Unlike frames, metadata groups never wait for queue space.
bool AssetWriter::appendTimedMetadataGroup(AssetWriterInput& input, const TimedMetadataGroup& group) {
    const bool inputFinished = input.isFinished();
    std::unique_lock lock(mutex_);
    if (status_ != Status::writing)
        return false;
    if (inputFinished || finishRequested_)
        return failLocked(makeError(MediaError::Code::operationNotAllowed,
                                    "A metadata group was appended after the input was marked as finished."),
                          lock);
    const auto start = sessionTime(group.timeRange.start);
    if (!start)
        return failLocked(makeError(MediaError::Code::operationNotAllowed,
                                    "A metadata group was appended before the writing session started."),
                          lock);
    const std::int64_t duration = group.timeRange.duration.convertScale(QuickTimeMuxer::kTimescale);
    // lastTime_ holds the previous group's end, so groups may touch but not overlap. A group at 0
    // lasting 50 ticks allows the next one to start at 50.
    if (*start < 0 || duration <= 0 || (input.lastTime_ && *start < *input.lastTime_))
        return failLocked(makeError(MediaError::Code::invalidMediaData,
                                    "Timed metadata groups must last and must not overlap."),
                          lock);

    // Sample layout: per item [size][local key id][value], the key id being the key's 1-based position.
    const auto& specs = input.sourceFormatHint()->metadataSpecs();
    AtomBuffer sample;
    // Each item is matched to the first spec with the same identifier and data type. The matched
    // position plus one becomes the local key id, so the third spec gives id 3.
    for (const MetadataItem& item : group.items) {
        std::size_t index = 0;
        while (index < specs.size() &&
               (specs[index].identifier != item.identifier() || specs[index].dataType != item.dataType))
            ++index;
        auto value = index < specs.size() ? encodeMetadataValue(item.value, item.dataType) : std::nullopt;
        if (!value)
            return failLocked(
                makeError(MediaError::Code::invalidMediaData,
                          "The metadata item \"" + item.key + "\" does not fit the track's format."),
                lock);
        sample.beginWithType(std::uint32_t(index + 1));
        sample.raw(*value);
        sample.end();
    }
    input.lastTime_ = *start + duration;
    Job job{Job::Kind::metadataSample, input.track_, nullptr, sample.bytes(), *start, duration, nullptr};
    enqueue(std::move(job), lock);
    return true;
}

// The completion is always queued. A writer that never started is failed first. The first finish
// on a writing writer queues the finish job behind all earlier jobs. If writing already ended and
// the worker has stopped, completions run at once; otherwise tearDown delivers them. Inputs are
// marked finished outside the lock.
void AssetWriter::finishWriting(std::function<void()> completion) {
    std::vector<std::shared_ptr<AssetWriterInput>> toFinish;
    {
        std::unique_lock lock(mutex_);
        if (completion)
            completions_.push_back(std::move(completion));
        if (status_ == Status::unknown)
            failLocked(makeError(MediaError::Code::operationNotAllowed,
                                 "The movie was finished before writing started."),
                       lock);
        if (status_ == Status::writing) {
            if (!finishRequested_) {
                finishRequested_ = true;
                toFinish = inputs_;
                enqueue(Job{Job::Kind::finish, -1, nullptr, {}, 0, 0, nullptr}, lock);
            }
        } else if (!workerRunning_) {
            lock.unlock();
            deliverCompletions();
        }
    }
    for (const auto& input : toFinish)
        input->markAsFinished();
}

// Before start, this only marks the writer cancelled. While writing, it drops queued work and
// blocks until the worker's tearDown has cleared workerRunning_, so the unfinished file is gone
// when it returns.
void AssetWriter::cancelWriting() {
    std::unique_lock lock(mutex_);
    if (status_ == Status::unknown) {
        status_ = Status::cancelled;
        return;
    }
    if (status_ != Status::writing)
        return;
    status_ = Status::cancelled;
    jobs_.clear();
    queuedFrames_ = 0;
    converted_.clear();
    convertedFrames_ = 0;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !workerRunning_; });
}

// Waits up to 250 ms at a time for a converted job or a change of status. Any status other than
// writing ends the loop and drops the remaining converted jobs. The finish job ends it after
// finishOnWorker. Either way, tearDown runs last on this thread.
void AssetWriter::runWorker(std::shared_ptr<AssetWriter> self) {
    for (;;) {
        std::unique_lock lock(self->mutex_);
        const bool woken = self->changed_.wait_for(
            lock, kIdleCheck, [&] { return !self->converted_.empty() || self->status_ != Status::writing; });
        if (!woken) {
            // Nobody else holds the writer: no frame and no finish can come any more.
            if (self.use_count() == 1) {
                self->status_ = Status::cancelled;
                self->changed_.notify_all();
                break;
            }
            continue;
        }
        if (self->status_ != Status::writing)
            break;
        Job job = std::move(self->converted_.front());
        self->converted_.pop_front();
        if (job.kind == Job::Kind::videoFrame)
            --self->convertedFrames_;
        // Popping a converted frame frees a slot that the converter may be waiting for.
        self->changed_.notify_all();
        lock.unlock();

        if (job.kind == Job::Kind::finish) {
            self->finishOnWorker();
            break;
        }
        self->process(job);
    }
    self->tearDown();
}

// Takes a job only while fewer than two converted frames are waiting. Metadata and finish jobs
// pass through unchanged, which keeps their order relative to frames.
void AssetWriter::runConverter() {
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return status_ != Status::writing ||
                   (!jobs_.empty() && convertedFrames_ < kConvertedFrameCapacity);
        });
        if (status_ != Status::writing)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const bool frame = job.kind == Job::Kind::videoFrame;
        if (frame)
            --queuedFrames_;
        changed_.notify_all();
        lock.unlock();

        if (frame) {
            // A queue slot has just been freed, so video inputs may now report ready.
            notifyInputs();
            if (!convert(job))
                return;
        }
        lock.lock();
        // The status is rechecked because a fail or cancel may have happened during conversion;
        // the job is then dropped.
        if (status_ != Status::writing)
            return;
        if (frame)
            ++convertedFrames_;
        const bool last = job.kind == Job::Kind::finish;
        converted_.push_back(std::move(job));
        changed_.notify_all();
        // Nothing follows the finish job, so the thread ends here and tearDown can join it.
        if (last)
            return;
    }
}

// The picture shares the converter's output frame rather than owning a separate copy. A failed
// conversion fails the writer.
bool AssetWriter::convert(Job& job) {
    const YuvFrame* converted = converter_->convert(job.frame->baseAddress(), job.frame->bytesPerRow());
    job.frame.reset(); // the appender's buffer is free again
    job.picture = converted ? converted->share() : nullptr;
    if (!job.picture)
        return fail(makeError(MediaError::Code::encoderFailed, "A video frame could not be converted."));
    return true;
}

// Metadata samples go straight to the muxer. A frame may make the encoder emit zero or more
// encoded frames through the sink. A failure is reported as a write failure when the muxer
// recorded an error, otherwise as an encoder failure.
bool AssetWriter::process(Job& job) {
    std::string error;
    if (job.kind == Job::Kind::metadataSample) {
        if (!muxer_->writeMetadataSample(job.track, job.bytes, job.time, job.duration))
            return fail(makeError(MediaError::Code::writeFailed, muxer_->error()));
        return true;
    }
    const int track = job.track;
    const auto sink = [this, track](EncodedFrame&& encoded) {
        return muxer_->writeVideoSample(track, encoded.data, encoded.time, encoded.isKeyFrame);
    };
    const bool encoded = encoder_->encode(*job.picture, job.time, sink, &error);
    job.picture.reset(); // the converter may reuse the picture's storage
    if (!encoded) {
        if (!muxer_->error().empty())
            return fail(makeError(MediaError::Code::writeFailed, muxer_->error()));
        return fail(makeError(MediaError::Code::encoderFailed, error));
    }
    return true;
}

bool AssetWriter::finishOnWorker() {
    std::string error;
    if (encoder_) {
        int track = -1;
        // This picks the video input's track; an encoder exists only when a video input does.
        for (const auto& input : inputs())
            if (input->mediaType() == MediaType::video)
                track = input->track_;
        const auto sink = [this, track](EncodedFrame&& encoded) {
            return muxer_->writeVideoSample(track, encoded.data, encoded.time, encoded.isKeyFrame);
        };
        // Flushes frames the encoder still holds into the video track before the sample count is
        // checked.
        if (!encoder_->finish(sink, &error)) {
            if (!muxer_->error().empty())
                return fail(makeError(MediaError::Code::writeFailed, muxer_->error()));
            return fail(makeError(MediaError::Code::encoderFailed, error));
        }
    }
    // A movie without a frame plays nothing: that is a failure, and the file goes.
    if ((encoder_ ? muxer_->videoSampleCount() : muxer_->sampleCount()) == 0)
        return fail(makeError(MediaError::Code::operationNotAllowed,
                              "The movie was finished before any frame was appended."));
    std::optional<std::int64_t> endTime;
    {
        std::lock_guard lock(mutex_);
        if (sessionEnd_)
            endTime = sessionTime(*sessionEnd_);
    }
    if (!muxer_->finish(movieMetadata_, endTime, defaultFrameDuration_))
        return fail(makeError(MediaError::Code::writeFailed, muxer_->error()));
    // A cancel that arrived during the finish keeps the writer cancelled, and tearDown then
    // removes the file.
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing)
        return false;
    status_ = Status::completed;
    return true;
}

void AssetWriter::tearDown() {
    // Writing has stopped or the finish has gone past the converter, so it returns.
    if (converterThread_.joinable())
        converterThread_.join();
    // The codec objects are released on this thread only after the converter has been joined, so
    // no other thread still uses them.
    encoder_.reset();
    converter_.reset();
    muxer_.reset();
    {
        std::lock_guard lock(mutex_);
        // Any outcome but completed removes the file this writer created.
        if (status_ != Status::completed && fileCreated_) {
            std::error_code ignored;
            std::filesystem::remove(outputURL_, ignored);
            fileCreated_ = false;
        }
        jobs_.clear();
        queuedFrames_ = 0;
        // Clearing this releases cancelWriting and lets later finishWriting calls deliver
        // completions directly.
        workerRunning_ = false;
        changed_.notify_all();
    }
    deliverCompletions();
    notifyInputs();
}

// Completions are taken out under the lock, so each one runs once, then dispatched asynchronously
// on the global queue without holding mutex_.
void AssetWriter::deliverCompletions() {
    std::vector<std::function<void()>> completions;
    {
        std::lock_guard lock(mutex_);
        completions.swap(completions_);
    }
    for (auto& completion : completions)
        foundation::DispatchQueue::global()->async(std::move(completion));
}

// Works on a copy of the input list, so scheduleRequest is called without mutex_ held.
void AssetWriter::notifyInputs() {
    for (const auto& input : inputs())
        input->scheduleRequest();
}

} // namespace quorbel::media
