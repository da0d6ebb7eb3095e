/*
 * Builds inputs and their two adaptors after checking the arguments, and runs the caller's request
 * block. Adaptors reach the writer through the input's weak writer_ link. They return false once
 * no writer is alive. scheduleRequest posts the block at most once at a time. When each run ends,
 * the input clears the flag and checks readiness again, so the block keeps running while the input
 * stays ready. It runs one last time after the writer has ended without being ready.
 */
#include "platform/media/AssetWriterInput.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInputMetadataAdaptor.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/H264Encoder.h"

namespace quorbel::media {

AssetWriterInput::AssetWriterInput(MediaType mediaType, std::optional<VideoOutputSettings> outputSettings,
                                   std::shared_ptr<const MetadataFormatDescription> hint)
    : mediaType_(mediaType), outputSettings_(std::move(outputSettings)), formatHint_(std::move(hint)) {}

AssetWriterInput::~AssetWriterInput() = default;

std::shared_ptr<AssetWriterInput>
AssetWriterInput::make(MediaType mediaType, std::optional<VideoOutputSettings> outputSettings,
                       std::shared_ptr<const MetadataFormatDescription> hint) {
    // Video needs output settings; metadata needs a format hint and no settings. Either mismatch
    // yields null.
    if (mediaType == MediaType::video && !outputSettings)
        return nullptr;
    if (mediaType == MediaType::metadata && (outputSettings || !hint))
        return nullptr;
    return std::shared_ptr<AssetWriterInput>(
        new AssetWriterInput(mediaType, std::move(outputSettings), std::move(hint)));
}

void AssetWriterInput::setExpectedSourceFrameRate(int framesPerSecond) {
    std::lock_guard lock(mutex_);
    // The rate is only taken while no live writer holds the input and only when positive;
    // otherwise the default of 30 stays.
    if (framesPerSecond > 0 && writer_.expired())
        expectedFrameRate_ = framesPerSecond;
}

bool AssetWriterInput::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool AssetWriterInput::isReadyForMoreMediaData() const {
    std::shared_ptr<AssetWriter> writer;
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return false;
        // The writer is pinned here and queried only after this lock is released.
        writer = writer_.lock();
    }
    return writer && writer->isReady(*this);
}

void AssetWriterInput::requestMediaDataWhenReady(std::shared_ptr<foundation::DispatchQueue> queue,
                                                 std::function<void()> block) {
    if (!queue || !block)
        return;
    {
        std::lock_guard lock(mutex_);
        requestQueue_ = std::move(queue);
        // The block is held through a shared_ptr so a call already queued still runs it after
        // markAsFinished or a final request resets requestBlock_.
        requestBlock_ = std::make_shared<std::function<void()>>(std::move(block));
    }
    scheduleRequest();
}

std::shared_ptr<AssetWriter> AssetWriterInput::writer() const {
    std::lock_guard lock(mutex_);
    return writer_.lock();
}

void AssetWriterInput::markAsFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    // The block usually holds the writer, which holds this input: let go of it to break the cycle.
    requestBlock_.reset();
    requestQueue_.reset();
}

void AssetWriterInput::scheduleRequest() {
    std::shared_ptr<AssetWriter> writer;
    {
        std::lock_guard lock(mutex_);
        // requestScheduled_ keeps a single call in flight.
        if (!requestBlock_ || requestScheduled_ || finished_)
            return;
        writer = writer_.lock();
    }
    if (!writer)
        return;
    // These are read without holding mutex_ because isReadyForMoreMediaData locks the same
    // non-recursive std::mutex itself.
    const bool ready = isReadyForMoreMediaData();
    const bool ended = writer->hasEnded();
    std::shared_ptr<foundation::DispatchQueue> queue;
    std::shared_ptr<std::function<void()>> block;
    {
        std::lock_guard lock(mutex_);
        // The state may have changed while the lock was released, so the checks repeat before
        // anything is posted.
        if (!requestBlock_ || requestScheduled_ || finished_)
            return;
        if (!ready) {
            // A writer that failed or was cancelled gets one last call, so the block can see it and stop.
            if (!ended || finalRequestMade_)
                return;
            finalRequestMade_ = true;
        }
        requestScheduled_ = true;
        queue = requestQueue_;
        block = requestBlock_;
        // After the final call the block and queue are dropped, so nothing is scheduled again and
        // the block's references are released.
        if (finalRequestMade_) {
            requestBlock_.reset();
            requestQueue_.reset();
        }
    }
    // Capturing self keeps the input alive until its block has run. requestScheduled_ is cleared
    // before rescheduling, or the check at the top would stop every later call.
    queue->async([self = shared_from_this(), block] {
        (*block)();
        {
            std::lock_guard lock(self->mutex_);
            self->requestScheduled_ = false;
        }
        self->scheduleRequest();
    });
}

std::shared_ptr<AssetWriterInputPixelBufferAdaptor>
AssetWriterInputPixelBufferAdaptor::make(std::shared_ptr<AssetWriterInput> input,
                                         std::uint32_t sourcePixelFormat) {
    // Only 32-bit BGRA sources on video inputs are accepted; anything else yields null.
    if (!input || input->mediaType() != MediaType::video || sourcePixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    return std::shared_ptr<AssetWriterInputPixelBufferAdaptor>(
        new AssetWriterInputPixelBufferAdaptor(std::move(input)));
}

bool AssetWriterInputPixelBufferAdaptor::appendPixelBuffer(std::shared_ptr<const PixelBuffer> buffer,
                                                           CMTime presentationTime) {
    const auto writer = input_->writer();
    // This returns false without reaching the writer when none is alive.
    return writer && writer->appendPixelBuffer(*input_, std::move(buffer), presentationTime);
}

std::shared_ptr<AssetWriterInputMetadataAdaptor>
AssetWriterInputMetadataAdaptor::make(std::shared_ptr<AssetWriterInput> input) {
    if (!input || input->mediaType() != MediaType::metadata)
        return nullptr;
    return std::shared_ptr<AssetWriterInputMetadataAdaptor>(
        new AssetWriterInputMetadataAdaptor(std::move(input)));
}

bool AssetWriterInputMetadataAdaptor::appendTimedMetadataGroup(const TimedMetadataGroup& group) {
    const auto writer = input_->writer();
    // Same as for pixel buffers: there is no append without a live writer.
    return writer && writer->appendTimedMetadataGroup(*input_, group);
}

} // namespace quorbel::media
