#include "platform/media/PixelBuffer.h"

namespace quorbel::media {

namespace {
constexpr int kMaxSide = 16384;
constexpr std::size_t kRowAlignment = 64;
} // namespace

PixelBuffer::PixelBuffer(int width, int height, std::uint32_t pixelFormat, std::size_t bytesPerRow)
    : width_(width), height_(height), pixelFormat_(pixelFormat), bytesPerRow_(bytesPerRow),
      data_(std::make_unique_for_overwrite<std::uint8_t[]>(bytesPerRow * std::size_t(height))) {}

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height, std::uint32_t pixelFormat,
                                                 const PixelBufferAttributes&) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    const std::size_t rowBytes = (std::size_t(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, pixelFormat, rowBytes));
}

} // namespace quorbel::media
