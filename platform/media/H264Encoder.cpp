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

std::string describeAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

} // namespace

YuvFrame::YuvFrame(AVFrame* frame) : frame_(frame) {}

YuvFrame::~YuvFrame() {
    av_frame_free(&frame_);
}

BgraToYuvConverter::BgraToYuvConverter(int width, int height, SwsContext* context)
    : width_(width), height_(height), context_(context) {}

BgraToYuvConverter::~BgraToYuvConverter() {
    sws_freeContext(context_);
}

std::unique_ptr<BgraToYuvConverter> BgraToYuvConverter::make(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const int paddedWidth = evenCeil(width);
    const int paddedHeight = evenCeil(height);
    SwsContext* context =
        sws_getContext(paddedWidth, paddedHeight, AV_PIX_FMT_BGRA, paddedWidth, paddedHeight,
                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    // Full-range RGB in, BT.709 limited-range YUV out (the default matrix would be BT.601).
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return std::unique_ptr<BgraToYuvConverter>(new BgraToYuvConverter(width, height, context));
}

std::unique_ptr<YuvFrame> BgraToYuvConverter::convert(const std::uint8_t* bgra, std::size_t bytesPerRow) {
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    auto result = std::make_unique<YuvFrame>(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = evenCeil(width_);
    frame->height = evenCeil(height_);
    if (av_frame_get_buffer(frame, 0) < 0)
        return nullptr;
    const std::uint8_t* source = bgra;
    std::size_t sourceStride = bytesPerRow;
    if (frame->width != width_ || frame->height != height_) {
        // 4:2:0 needs even sides: pad the picture by repeating its last column and row, so the hidden
        // edge continues the picture instead of bleeding a foreign colour into the visible one.
        sourceStride = std::size_t(frame->width) * 4;
        padded_.resize(sourceStride * std::size_t(frame->height));
        for (int y = 0; y < frame->height; ++y) {
            const std::uint8_t* from = bgra + std::size_t(std::min(y, height_ - 1)) * bytesPerRow;
            std::uint8_t* to = padded_.data() + std::size_t(y) * sourceStride;
            std::memcpy(to, from, std::size_t(width_) * 4);
            for (int x = width_; x < frame->width; ++x)
                std::memcpy(to + x * 4, from + (width_ - 1) * 4, 4);
        }
        source = padded_.data();
    }
    const std::uint8_t* planes[1] = {source};
    const int strides[1] = {int(sourceStride)};
    if (sws_scale(context_, planes, strides, 0, frame->height, frame->data, frame->linesize) != frame->height)
        return nullptr;
    return result;
}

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
    std::unique_ptr<H264Encoder> encoder(new H264Encoder(context));
    const int frameRate = std::max(1, settings.expectedFrameRate);
    context->width = evenCeil(settings.width);
    context->height = evenCeil(settings.height);
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, timeUnitsPerSecond};
    context->framerate = AVRational{frameRate, 1};
    context->max_b_frames = 0;
    context->gop_size = frameRate * std::max(1, settings.keyFrameIntervalSeconds);
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_range = AVCOL_RANGE_MPEG;
    context->sample_aspect_ratio = AVRational{1, 1};
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    av_opt_set(context->priv_data, "crf", std::to_string(settings.crf).c_str(), 0);

    if (const int status = avcodec_open2(context, codec, nullptr); status < 0) {
        setError(error, "The H.264 encoder refused the settings: " + describeAvError(status));
        return nullptr;
    }
    if (!encoder->packet_) {
        setError(error, "Out of memory.");
        return nullptr;
    }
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
    frame.get()->pts = time;
    if (const int status = avcodec_send_frame(context_, frame.get()); status < 0) {
        setError(error, "The H.264 encoder failed: " + describeAvError(status));
        return false;
    }
    return drain(sink, error);
}

bool H264Encoder::finish(const Sink& sink, std::string* error) {
    if (const int status = avcodec_send_frame(context_, nullptr); status < 0 && status != AVERROR_EOF) {
        setError(error, "The H.264 encoder failed to flush: " + describeAvError(status));
        return false;
    }
    return drain(sink, error);
}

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
        encoded.data =
            annexBToLengthPrefixed(std::span<const std::uint8_t>(packet_->data, std::size_t(packet_->size)));
        encoded.time = packet_->pts;
        encoded.isKeyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet_);
        if (!sink(std::move(encoded))) {
            setError(error, "The movie file could not be written.");
            return false;
        }
    }
}

} // namespace quorbel::media
