#pragma once

#include "platform/media/AssetWriterInput.h"
#include "platform/media/CMTime.h"
#include "platform/media/PixelBuffer.h"

#include <memory>

namespace quorbel::media {

// Appends BGRA pixel buffers to a video input at given presentation times.
class AssetWriterInputPixelBufferAdaptor {
public:
    // None unless `input` is a video input and the format is 32-bit BGRA.
    static std::shared_ptr<AssetWriterInputPixelBufferAdaptor>
    make(std::shared_ptr<AssetWriterInput> input,
         std::uint32_t sourcePixelFormat = kCVPixelFormatType_32BGRA);

    const std::shared_ptr<AssetWriterInput>& assetWriterInput() const { return input_; }

    // False when the frame was not taken: the writer is not writing, the input is finished, the buffer
    // is missing or does not match the output size, or its time is not after the previous frame's. All but
    // the first fail the writer. Blocks while the encoder's queue is full. The writer keeps the buffer until
    // it has converted it: its pixels must not change meanwhile.
    bool appendPixelBuffer(std::shared_ptr<const PixelBuffer> buffer, CMTime presentationTime);

private:
    explicit AssetWriterInputPixelBufferAdaptor(std::shared_ptr<AssetWriterInput> input)
        : input_(std::move(input)) {}
    std::shared_ptr<AssetWriterInput> input_;
};

} // namespace quorbel::media
