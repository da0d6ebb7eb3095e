/*
 * Turns BGRA pictures into H.264 samples with the libav libraries. BgraToYuvConverter pads a
 * picture to even sides and converts it with libswscale into one of a small pool of reused YUV
 * 4:2:0 frames. H264Encoder feeds those frames to libavcodec's libx264 encoder and hands each
 * finished packet, rewritten with length prefixes, to a caller's sink. YuvFrame owns one AVFrame
 * reference, and share() adds another so a converted picture survives while the encoder still
 * holds it; the converter then leaves that frame alone and works in another. Call open first, then
 * encode once per frame with increasing times, then finish to flush the frames the encoder still
 * holds.
 */
#include "platform/media/H264Encoder.h"

#include "platform/media/AvcBitstream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace quorbel::media {

namespace {

// Turns a negative libav status into readable text through av_strerror, for the messages passed to
// callers.
std::string describeAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Callers may pass no error string, and then the message is dropped.
void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

} // namespace

YuvFrame::YuvFrame(AVFrame* frame) : frame_(frame) {}

// av_frame_free drops only this reference; the picture's storage lives on while a clone made by
// share() still refers to it.
YuvFrame::~YuvFrame() {
    av_frame_free(&frame_);
}

// av_frame_clone makes a new AVFrame that references the same buffers, so the original stops being
// writable until the clone is freed. prepareFrame relies on this so it never overwrites a picture
// that is still in use.
std::unique_ptr<YuvFrame> YuvFrame::share() const {
    AVFrame* shared = av_frame_clone(frame_);
    return shared ? std::make_unique<YuvFrame>(shared) : nullptr;
}

// Enough frames for the pictures a pipelined writer holds at once (converted, waiting, being encoded).
constexpr std::size_t kReusedFrames = 4;

// Takes ownership of the libswscale context, which the destructor frees; width and height are the
// true, possibly odd, picture size.
BgraToYuvConverter::BgraToYuvConverter(int width, int height, SwsContext* context)
    : width_(width), height_(height), context_(context) {}

BgraToYuvConverter::~BgraToYuvConverter() {
    sws_freeContext(context_);
}

// Builds a scaler that changes only the pixel format, not the size: source and destination are
// both the even-rounded size, so 1001×751 becomes 1002×752 on both sides. A negative thread count
// is clamped to 0. Any failed option or initialisation frees the context and returns nullptr.
std::unique_ptr<BgraToYuvConverter> BgraToYuvConverter::make(int width, int height, int threads) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const int paddedWidth = evenCeil(width);
    const int paddedHeight = evenCeil(height);
    SwsContext* context = sws_alloc_context();
    if (!context)
        return nullptr;
    const bool configured = av_opt_set_int(context, "srcw", paddedWidth, 0) >= 0 &&
                            av_opt_set_int(context, "srch", paddedHeight, 0) >= 0 &&
                            av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0) >= 0 &&
                            av_opt_set_int(context, "dstw", paddedWidth, 0) >= 0 &&
                            av_opt_set_int(context, "dsth", paddedHeight, 0) >= 0 &&
                            av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0 &&
                            av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
                            av_opt_set_int(context, "threads", std::max(0, threads), 0) >= 0;
    if (!configured || sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    // Full-range RGB in, BT.709 limited-range YUV out (the default matrix would be BT.601).
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The arguments are the input table with range 1 (full) for BGRA, the output table with range
    // 0 (limited), brightness 0, then contrast and saturation 1<<16, which is 1.0 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    // Stores the true size rather than the padded one, so convert can tell whether padding is
    // needed.
    return std::unique_ptr<BgraToYuvConverter>(new BgraToYuvConverter(width, height, context));
}

// A frame whose storage only the converter references; failing that a new frame, or, once there are
// enough, one given fresh storage (the old picture stays with whoever references it).
YuvFrame* BgraToYuvConverter::prepareFrame() {
    // First choice is a pooled frame that has storage and is shared with no clone, searched in
    // pool order.
    for (const auto& reused : frames_)
        if (reused->get()->buf[0] && av_frame_is_writable(reused->get()))
            return reused.get();
    YuvFrame* prepared = nullptr;
    // The pool grows up to kReusedFrames; the new frame gets its storage below.
    if (frames_.size() < kReusedFrames) {
        auto added = std::make_unique<YuvFrame>(av_frame_alloc());
        if (!added->get())
            return nullptr;
        prepared = frames_.emplace_back(std::move(added)).get();
    } else {
        // When the pool is full and every frame is shared, frames are taken round-robin, with
        // nextReplaced_ cycling 0,1,2,3,0. The unref below lets any outside clone keep the old
        // picture while this frame gets new storage.
        prepared = frames_[nextReplaced_].get();
        nextReplaced_ = (nextReplaced_ + 1) % frames_.size();
    }
    AVFrame* frame = prepared->get();
    // Drops the old buffer reference (a new frame has none), because av_frame_get_buffer needs a
    // frame without buffers.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = evenCeil(width_);
    frame->height = evenCeil(height_);
    // Alignment 0 lets libav choose. On failure the frame stays in the pool without storage, the
    // first loop skips it next time, and nullptr is returned.
    return av_frame_get_buffer(frame, 0) >= 0 ? prepared : nullptr;
}

const YuvFrame* BgraToYuvConverter::convert(const std::uint8_t* bgra, std::size_t bytesPerRow) {
    // A null source returns nullptr without touching the pool.
    YuvFrame* prepared = bgra ? prepareFrame() : nullptr;
    if (!prepared)
        return nullptr;
    AVFrame* frame = prepared->get();
    const std::uint8_t* source = bgra;
    std::size_t sourceStride = bytesPerRow;
    if (frame->width != width_ || frame->height != height_) {
        // 4:2:0 needs even sides: pad the picture by repeating its last column and row, so the hidden
        // edge continues the picture instead of bleeding a foreign colour into the visible one.
        sourceStride = std::size_t(frame->width) * 4;
        // padded_ is kept between calls so its storage is reused. Rows are packed tightly at 4
        // bytes per pixel.
        padded_.resize(sourceStride * std::size_t(frame->height));
        // For a 5×3 picture the frame is 6×4: rows 0,1,2,2 are read, and in each row column 4 is
        // repeated into column 5.
        for (int y = 0; y < frame->height; ++y) {
            const std::uint8_t* from = bgra + std::size_t(std::min(y, height_ - 1)) * bytesPerRow;
            std::uint8_t* to = padded_.data() + std::size_t(y) * sourceStride;
            std::memcpy(to, from, std::size_t(width_) * 4);
            for (int x = width_; x < frame->width; ++x)
                std::memcpy(to + x * 4, from + (width_ - 1) * 4, 4);
        }
        source = padded_.data();
    }
    // The source is lent to libswscale as a buffer it may reference but never frees or copies.
    const std::size_t sourceBytes = sourceStride * std::size_t(frame->height);
    AVFrame* input = av_frame_alloc();
    if (!input)
        return nullptr;
    // If the allocation fails, buf[0] stays null and the conversion below reports failure.
    input->buf[0] = av_buffer_create(
        const_cast<std::uint8_t*>(source), sourceBytes, [](void*, std::uint8_t*) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    input->data[0] = const_cast<std::uint8_t*>(source);
    input->linesize[0] = int(sourceStride);
    input->format = AV_PIX_FMT_BGRA;
    input->width = frame->width;
    input->height = frame->height;
    // The temporary input frame is freed in either case. On failure the prepared frame stays in
    // the pool and nullptr is returned.
    const bool converted = input->buf[0] && sws_scale_frame(context_, frame, input) >= 0;
    av_frame_free(&input);
    return converted ? prepared : nullptr;
}

// The packet allocation is checked later in open. The destructor frees both the packet and the
// context.
H264Encoder::H264Encoder(AVCodecContext* context) : context_(context), packet_(av_packet_alloc()) {}

H264Encoder::~H264Encoder() {
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

int H264Encoder::codedWidth() const {
    return context_->width;
}

int H264Encoder::codedHeight() const {
    return context_->height;
}

// Checks the size, finds libx264, and allocates a context that an H264Encoder takes over at once.
// It then fills in the settings, opens the codec and builds the avcC record from the encoder's
// parameter sets.
std::unique_ptr<H264Encoder> H264Encoder::open(const H264Settings& settings, int timeUnitsPerSecond,
                                               std::string* error) {
    if (settings.width <= 0 || settings.height <= 0) {
        setError(error, "The video size is not valid.");
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        setError(error, "The H.264 encoder is not available.");
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        setError(error, "The H.264 encoder could not be created.");
        return nullptr;
    }
    // Because the encoder owns the context before configuration starts, every early return below
    // frees it through the destructor.
    std::unique_ptr<H264Encoder> encoder(new H264Encoder(context));
    const int frameRate = std::max(1, settings.expectedFrameRate);
    context->width = evenCeil(settings.width);
    context->height = evenCeil(settings.height);
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps passed to encode are in ticks of 1/timeUnitsPerSecond seconds (600 gives 1/600
    // s), and packets come back in the same units.
    context->time_base = AVRational{1, timeUnitsPerSecond};
    context->framerate = AVRational{frameRate, 1};
    context->max_b_frames = 0;
    // Frame rate and interval are each clamped to at least 1; the defaults of 30 fps and 2 s give
    // a GOP of 60 frames.
    context->gop_size = frameRate * std::max(1, settings.keyFrameIntervalSeconds);
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_range = AVCOL_RANGE_MPEG;
    context->sample_aspect_ratio = AVRational{1, 1};
    // With a global header the encoder puts its parameter sets in extradata, which the avcC record
    // below is built from.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    // crf is passed as text, so 18 becomes "18".
    av_opt_set(context->priv_data, "crf", std::to_string(settings.crf).c_str(), 0);

    if (const int status = avcodec_open2(context, codec, nullptr); status < 0) {
        setError(error, "The H.264 encoder refused the settings: " + describeAvError(status));
        return nullptr;
    }
    if (!encoder->packet_) {
        setError(error, "Out of memory.");
        return nullptr;
    }
    // The parameter sets are read from extradata once the codec is open; if
    // makeAvcDecoderConfiguration returns none, open fails.
    auto configuration = makeAvcDecoderConfiguration(
        std::span<const std::uint8_t>(context->extradata, std::size_t(context->extradata_size)));
    if (!configuration) {
        setError(error, "The H.264 encoder gave no parameter sets.");
        return nullptr;
    }
    encoder->avcC_ = std::move(*configuration);
    return encoder;
}

bool H264Encoder::encode(const YuvFrame& frame, std::int64_t time, const Sink& sink, std::string* error) {
    // Sets pts on the frame's AVFrame and then drains, so one call may pass zero or several
    // packets to the sink as the encoder's look-ahead releases them.
    frame.get()->pts = time;
    if (const int status = avcodec_send_frame(context_, frame.get()); status < 0) {
        setError(error, "The H.264 encoder failed: " + describeAvError(status));
        return false;
    }
    return drain(sink, error);
}

bool H264Encoder::finish(const Sink& sink, std::string* error) {
    // Sending nullptr starts draining. AVERROR_EOF means draining had already begun (for example,
    // finish called twice) and is not treated as an error.
    if (const int status = avcodec_send_frame(context_, nullptr); status < 0 && status != AVERROR_EOF) {
        setError(error, "The H.264 encoder failed to flush: " + describeAvError(status));
        return false;
    }
    return drain(sink, error);
}

// Loops until the encoder has no packet ready (EAGAIN) or is fully drained (EOF); both count as
// success.
bool H264Encoder::drain(const Sink& sink, std::string* error) {
    for (;;) {
        const int status = avcodec_receive_packet(context_, packet_);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0) {
            setError(error, "The H.264 encoder failed: " + describeAvError(status));
            return false;
        }
        EncodedFrame encoded;
        // The packet bytes are converted into a new buffer before av_packet_unref releases them,
        // so packet_ can be reused by the next receive.
        encoded.data =
            annexBToLengthPrefixed(std::span<const std::uint8_t>(packet_->data, std::size_t(packet_->size)));
        encoded.time = packet_->pts;
        encoded.isKeyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet_);
        // A false from the sink stops draining, and any packets still in the encoder stay there.
        if (!sink(std::move(encoded))) {
            setError(error, "The movie file could not be written.");
            return false;
        }
    }
}

} // namespace quorbel::media
