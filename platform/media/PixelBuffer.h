#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorbel::media {

// Four-character pixel format codes; only 32-bit BGRA is supported.
inline constexpr std::uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'

struct PixelBufferAttributes {
    bool imageCompatible = false; // accepted for callers that ask; memory is always CPU-addressable
    bool bitmapContextCompatible = false;
};

// A frame of pixels in memory: `height` rows of `bytesPerRow` bytes (rows may be padded beyond
// width × 4, aligned to 64 bytes as a graphics API would). A new buffer's bytes are undefined, as a
// graphics API leaves them: whoever fills it writes every pixel.
class PixelBuffer {
public:
    // None for a zero or huge size or an unsupported format.
    static std::shared_ptr<PixelBuffer> create(int width, int height, std::uint32_t pixelFormat,
                                               const PixelBufferAttributes& attributes = {});

    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t pixelFormat() const { return pixelFormat_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::uint8_t* baseAddress() { return data_.get(); }
    const std::uint8_t* baseAddress() const { return data_.get(); }

    // Locking exists for callers written against an API that maps buffers; memory is always mapped.
    void lockBaseAddress() {}
    void unlockBaseAddress() {}

private:
    PixelBuffer(int width, int height, std::uint32_t pixelFormat, std::size_t bytesPerRow);
    int width_;
    int height_;
    std::uint32_t pixelFormat_;
    std::size_t bytesPerRow_;
    std::unique_ptr<std::uint8_t[]> data_; // not zeroed: a frame a second would otherwise clear megabytes
};

} // namespace quorbel::media
