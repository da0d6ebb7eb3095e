#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace quorbel::media {

// Encoder settings. The defaults look visually lossless at a sensible size for animated photos:
// CRF 18 with the "fast" preset, High profile, no B-frames (decode order = presentation order, so the
// movie needs no composition offsets), a key frame at least every two seconds.
struct H264Settings {
    int width = 0; // the picture's true size; odd sides are padded to even for the encoder
    int height = 0;
    int expectedFrameRate = 30;
    int crf = 18;
    std::string preset = "fast";
    int keyFrameIntervalSeconds = 2;
};

// One compressed frame: NAL units with 4-byte length prefixes, its time in the encoder's time units.
struct EncodedFrame {
    std::vector<std::uint8_t> data;
    std::int64_t time = 0;
    bool isKeyFrame = false;
};

// A picture converted for the encoder: 4:2:0 YUV, BT.709 limited range, at the padded (even) size.
class YuvFrame {
public:
    explicit YuvFrame(AVFrame* frame);
    ~YuvFrame();
    YuvFrame(const YuvFrame&) = delete;
    YuvFrame& operator=(const YuvFrame&) = delete;
    AVFrame* get() const { return frame_; }
    // Another reference to the same picture, which keeps it from being overwritten while it lives; nil
    // when out of memory.
    std::unique_ptr<YuvFrame> share() const;

private:
    AVFrame* frame_;
};

// BGRA → YUV 4:2:0 (BT.709 matrix, limited range) with libswscale, at the even size the encoder needs. The
// picture is converted in horizontal slices on `threads` threads (0: one per core); the result does not
// depend on their number.
class BgraToYuvConverter {
public:
    static std::unique_ptr<BgraToYuvConverter> make(int width, int height, int threads = 1);
    ~BgraToYuvConverter();
    BgraToYuvConverter(const BgraToYuvConverter&) = delete;
    BgraToYuvConverter& operator=(const BgraToYuvConverter&) = delete;

    // The converted picture in one of a few frames the converter reuses: valid until the next call unless
    // the caller keeps a reference to it (av_frame_clone), which keeps that picture from being overwritten.
    // Calls must not overlap. Nil when the conversion failed.
    const YuvFrame* convert(const std::uint8_t* bgra, std::size_t bytesPerRow);

private:
    BgraToYuvConverter(int width, int height, SwsContext* context);
    // A frame nobody else references, with storage; nil when none could be made.
    YuvFrame* prepareFrame();
    int width_;
    int height_;
    SwsContext* context_;
    std::vector<std::unique_ptr<YuvFrame>> frames_;
    std::size_t nextReplaced_ = 0; // the frame given fresh storage when every frame is referenced elsewhere
    std::vector<std::uint8_t> padded_;
};

// H.264 through libavcodec's libx264 encoder. Timestamps are in `timeUnitsPerSecond` units and must
// increase. `encode` hands finished frames to `sink` as the encoder's look-ahead releases them;
// `finish` drains the encoder so no frame is lost.
class H264Encoder {
public:
    using Sink = std::function<bool(EncodedFrame&&)>;

    static std::unique_ptr<H264Encoder> open(const H264Settings& settings, int timeUnitsPerSecond,
                                             std::string* error);
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    int codedWidth() const;
    int codedHeight() const;
    // The AVCDecoderConfigurationRecord for the 'avcC' atom.
    const std::vector<std::uint8_t>& decoderConfiguration() const { return avcC_; }

    // False (with `error`) when the encoder or the sink failed.
    bool encode(const YuvFrame& frame, std::int64_t time, const Sink& sink, std::string* error);
    bool finish(const Sink& sink, std::string* error);

private:
    explicit H264Encoder(AVCodecContext* context);
    bool drain(const Sink& sink, std::string* error);

    AVCodecContext* context_;
    AVPacket* packet_;
    std::vector<std::uint8_t> avcC_;
};

// Even size the encoder works at for a picture side.
inline int evenCeil(int side) {
    return (side + 1) & ~1;
}

} // namespace quorbel::media
