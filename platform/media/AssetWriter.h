#pragma once

#include "platform/media/AssetWriterInput.h"
#include "platform/media/CMTime.h"
#include "platform/media/MediaError.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/QuickTimeMuxer.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace quorbel::media {

class BgraToYuvConverter;
class H264Encoder;
class PixelBuffer;
class YuvFrame;

inline constexpr const char* AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";

// Writes a QuickTime movie from its inputs: H.264 video (libx264, no B-frames, BT.709), timed metadata
// ('mebx' tracks) and movie-level metadata items ('mdta' keys).
//
// Appending only queues a frame (the writer keeps the pixel buffer until it is converted): the writer's
// conversion thread converts it, on every core, while the writer's own thread hands the frame before it to
// the encoder, whose own threads compress it while the next frames are drawn and converted. Nothing runs on
// the main thread. Every failure (the file cannot be
// created, the disk refuses data, the encoder fails, data appended out of order or after finishing) ends in
// status `failed` with an error, removes the incomplete file, wakes blocked appenders and calls pending
// finish completions: nothing waits forever. The output file must not exist yet.
class AssetWriter : public std::enable_shared_from_this<AssetWriter> {
public:
    enum class Status { unknown, writing, completed, failed, cancelled };

    // None for an unsupported file type (only AVFileTypeQuickTimeMovie).
    static std::shared_ptr<AssetWriter> make(std::filesystem::path outputURL, std::string_view fileType);
    ~AssetWriter();
    AssetWriter(const AssetWriter&) = delete;
    AssetWriter& operator=(const AssetWriter&) = delete;

    const std::filesystem::path& outputURL() const { return outputURL_; }

    // Inputs are added before writing starts: one video input (H.264 at a size up to 8192 × 8192) and
    // any number of metadata inputs with a format description.
    bool canAddInput(const std::shared_ptr<AssetWriterInput>& input) const;
    void addInput(const std::shared_ptr<AssetWriterInput>& input);
    std::vector<std::shared_ptr<AssetWriterInput>> inputs() const;

    // Movie-level metadata, set before writing starts. Items use the "mdta" key space.
    void setMetadata(std::vector<MetadataItem> items);
    std::vector<MetadataItem> metadata() const;

    // Creates the file and opens the encoder; false with status `failed` and an error otherwise.
    bool startWriting();
    // Media times are measured from here (the movie starts at this source time).
    void startSession(CMTime sourceTime);
    // Optional: where the last video frame ends (otherwise it lasts as long as the frame before it).
    void endSession(CMTime sourceTime);
    // Marks every input finished, drains the encoder, writes the movie header. The completion runs on a
    // global queue once the status is `completed` or `failed`; it runs for every call, also after a failure.
    void finishWriting(std::function<void()> completion);
    // Stops writing and removes the file; waits until the writer's thread has let go of it.
    void cancelWriting();

    Status status() const;
    std::optional<MediaError> error() const;

private:
    friend class AssetWriterInput;
    friend class AssetWriterInputPixelBufferAdaptor;
    friend class AssetWriterInputMetadataAdaptor;

    struct Job {
        enum class Kind { videoFrame, metadataSample, finish } kind;
        int track = -1;
        std::shared_ptr<const PixelBuffer> frame; // video, until converted
        std::vector<std::uint8_t> bytes;
        std::int64_t time = 0;
        std::int64_t duration = 0;
        std::unique_ptr<YuvFrame> picture; // video, once converted
    };

    AssetWriter(std::filesystem::path outputURL);
    bool appendPixelBuffer(AssetWriterInput& input, std::shared_ptr<const PixelBuffer> buffer,
                           CMTime presentationTime);
    bool appendTimedMetadataGroup(AssetWriterInput& input, const TimedMetadataGroup& group);
    bool isReady(const AssetWriterInput& input) const;
    bool hasEnded() const;
    std::optional<std::int64_t> sessionTime(CMTime time) const; // under mutex_
    bool failLocked(MediaError error, std::unique_lock<std::mutex>& lock);
    bool fail(MediaError error);
    void enqueue(Job job, std::unique_lock<std::mutex>& lock);
    static void runWorker(std::shared_ptr<AssetWriter> self);
    // Takes the appended jobs in order, converts the video frames and passes every job on to the writer's
    // thread; ends after passing the finish on, or when writing stops. The writer's thread joins it.
    void runConverter();
    bool convert(Job& job); // false: the writer failed
    bool process(Job& job); // false: the writer failed
    bool finishOnWorker();
    void tearDown();
    void deliverCompletions();
    void notifyInputs();

    const std::filesystem::path outputURL_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Status status_ = Status::unknown;
    std::optional<MediaError> error_;
    std::vector<std::shared_ptr<AssetWriterInput>> inputs_;
    std::vector<MetadataItem> metadata_;
    std::optional<CMTime> sessionStart_;
    std::optional<CMTime> sessionEnd_;
    std::deque<Job> jobs_;      // appended, not yet converted
    int queuedFrames_ = 0;      // the video frames in jobs_
    std::deque<Job> converted_; // converted, waiting for the encoder
    int convertedFrames_ = 0;   // the video frames in converted_
    bool workerRunning_ = false;
    bool fileCreated_ = false;
    bool finishRequested_ = false;
    std::vector<MovieMetadataEntry> movieMetadata_;
    std::vector<std::function<void()>> completions_;

    // Owned by the writer's thread once writing has started.
    std::unique_ptr<QuickTimeMuxer> muxer_;
    std::unique_ptr<H264Encoder> encoder_;
    std::unique_ptr<BgraToYuvConverter> converter_; // the conversion thread's
    std::thread converterThread_;
    int defaultFrameDuration_ = 20;
};

} // namespace quorbel::media
