#pragma once

#include "platform/media/MetadataItem.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorbel::foundation {
class DispatchQueue;
}

namespace quorbel::media {

class AssetWriter;

enum class MediaType { video, metadata };

// Codec identifiers of video output settings.
inline constexpr const char* AVVideoCodecTypeH264 = "avc1";
inline constexpr const char* AVVideoCodecTypeHEVC = "hvc1"; // not available here: inputs with it are refused

// The output settings of a video input: codec, width and height in pixels.
struct VideoOutputSettings {
    std::string codec = AVVideoCodecTypeH264;
    int width = 0;
    int height = 0;
};

// One track's source of media data for an AssetWriter.
//
// Readiness: a video input is ready while the writer is writing, the input is not finished and the
// encoder's queue has room (a few frames, so rendering overlaps encoding). The block given to
// requestMediaDataWhenReady runs on its queue whenever the input is ready; it should append until the
// input stops being ready or it has no more data (then mark the input as finished). When the writer
// fails or is cancelled, the block runs once more so it can see the writer's status and stop.
class AssetWriterInput : public std::enable_shared_from_this<AssetWriterInput> {
public:
    // Video: settings required. Metadata: no settings and a format description as the hint.
    static std::shared_ptr<AssetWriterInput>
    make(MediaType mediaType, std::optional<VideoOutputSettings> outputSettings,
         std::shared_ptr<const MetadataFormatDescription> sourceFormatHint = nullptr);
    ~AssetWriterInput();

    MediaType mediaType() const { return mediaType_; }
    const std::optional<VideoOutputSettings>& outputSettings() const { return outputSettings_; }
    const std::shared_ptr<const MetadataFormatDescription>& sourceFormatHint() const { return formatHint_; }

    // The frame rate the encoder plans its key frames and rate control for (30 unless set before writing).
    int expectedSourceFrameRate() const { return expectedFrameRate_; }
    void setExpectedSourceFrameRate(int framesPerSecond);

    bool isReadyForMoreMediaData() const;
    void requestMediaDataWhenReady(std::shared_ptr<foundation::DispatchQueue> queue,
                                   std::function<void()> block);
    // No more data will come; appends after this fail (and fail the writer).
    void markAsFinished();
    bool isFinished() const;

private:
    friend class AssetWriter;
    friend class AssetWriterInputPixelBufferAdaptor;
    friend class AssetWriterInputMetadataAdaptor;
    AssetWriterInput(MediaType mediaType, std::optional<VideoOutputSettings> outputSettings,
                     std::shared_ptr<const MetadataFormatDescription> hint);
    void scheduleRequest();
    std::shared_ptr<AssetWriter> writer() const;

    const MediaType mediaType_;
    const std::optional<VideoOutputSettings> outputSettings_;
    const std::shared_ptr<const MetadataFormatDescription> formatHint_;
    int expectedFrameRate_ = 30;

    mutable std::mutex mutex_;
    std::weak_ptr<AssetWriter> writer_;
    bool finished_ = false;
    std::shared_ptr<foundation::DispatchQueue> requestQueue_;
    std::shared_ptr<std::function<void()>> requestBlock_;
    bool requestScheduled_ = false;
    bool finalRequestMade_ = false;

    // Set up by the writer when it starts; used under the writer's lock.
    int track_ = -1;
    std::optional<std::int64_t> lastTime_;
};

} // namespace quorbel::media
