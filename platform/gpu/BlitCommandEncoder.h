/*
 * Declares the encoder that records copy and fill commands into a command buffer: texture to
 * texture, texture to buffer, buffer to texture, buffer to buffer, and a byte fill of a buffer
 * range. All of its state lives behind the unique_ptr to Impl. The deleted copy operations and the
 * declared destructor leave it neither copyable nor movable. An encoder comes from
 * CommandBuffer::makeBlitCommandEncoder, which gives nullptr while another encoder is open or
 * after commit. So endEncoding must come before the next encoder of the same command buffer is
 * made.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Buffer;
class Texture;

// Records copies. Each copy sees the results of the work before it.
class BlitCommandEncoder {
public:
    struct Impl;
    BlitCommandEncoder(std::unique_ptr<Impl> impl);
    // Declared here and defined out of line so that the unique_ptr<Impl> is destroyed where Impl
    // is a complete type.
    ~BlitCommandEncoder();
    BlitCommandEncoder(const BlitCommandEncoder&) = delete;
    BlitCommandEncoder& operator=(const BlitCommandEncoder&) = delete;

    // Whole texture: both need the same size, pixel format and sample count (otherwise nothing is copied).
    void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
    void copyFromTexture(const std::shared_ptr<Texture>& source, size_t sourceSlice, size_t sourceLevel,
                         const Origin& sourceOrigin, const Size& sourceSize,
                         const std::shared_ptr<Texture>& destination, size_t destinationSlice,
                         size_t destinationLevel, const Origin& destinationOrigin);
    void copyFromTexture(const std::shared_ptr<Texture>& source, size_t sourceSlice, size_t sourceLevel,
                         const Origin& sourceOrigin, const Size& sourceSize,
                         const std::shared_ptr<Buffer>& destination, size_t destinationOffset,
                         size_t destinationBytesPerRow, size_t destinationBytesPerImage);
    void copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset, size_t sourceBytesPerRow,
                        size_t sourceBytesPerImage, const Size& sourceSize,
                        const std::shared_ptr<Texture>& destination, size_t destinationSlice,
                        size_t destinationLevel, const Origin& destinationOrigin);
    void copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset,
                        const std::shared_ptr<Buffer>& destination, size_t destinationOffset, size_t size);
    void fillBuffer(const std::shared_ptr<Buffer>& buffer, const Range& range, uint8_t value);

    void endEncoding();
    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
