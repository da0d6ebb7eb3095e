/*
 * Creates 32-bit BGRA pixel buffers whose rows are padded to multiples of 64 bytes, and recycles
 * their memory through one process-wide pool that a mutex guards. `create` checks the size and
 * format and works out the row stride. The private constructor takes stride × height bytes from
 * the pool, and the destructor hands them back under that same size, so a later buffer with
 * identical dimensions reuses the memory instead of allocating.
 */
#include "platform/media/PixelBuffer.h"

#include <mutex>
#include <utility>
#include <vector>

namespace quorbel::media {

namespace {
constexpr int kMaxSide = 16384;
constexpr std::size_t kRowAlignment = 64;
// Released buffers' memory kept for the next buffers of the same size: a movie makes one buffer a frame,
// and a handful are in flight at a time.
constexpr std::size_t kKeptStorage = 6;

struct StoragePool {
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::unique_ptr<std::uint8_t[]>>> kept;

    static StoragePool& shared() {
        static StoragePool pool;
        return pool;
    }
    // Only an exact size match is reused. The lock is released before a fresh allocation is made,
    // and that allocation is left uninitialized.
    std::unique_ptr<std::uint8_t[]> take(std::size_t size) {
        {
            std::lock_guard lock(mutex);
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->first == size) {
                    auto storage = std::move(it->second);
                    kept.erase(it);
                    return storage;
                }
        }
        return std::make_unique_for_overwrite<std::uint8_t[]>(size);
    }
    void give(std::size_t size, std::unique_ptr<std::uint8_t[]> storage) {
        std::lock_guard lock(mutex);
        // The pool never holds more than kKeptStorage blocks.
        if (kept.size() == kKeptStorage)
            kept.erase(kept.begin()); // the oldest goes: sizes in use come back soon
        kept.emplace_back(size, std::move(storage));
    }
};

} // namespace

PixelBuffer::PixelBuffer(int width, int height, std::uint32_t pixelFormat, std::size_t bytesPerRow)
    : width_(width), height_(height), pixelFormat_(pixelFormat), bytesPerRow_(bytesPerRow),
      data_(StoragePool::shared().take(bytesPerRow * std::size_t(height))) {}

PixelBuffer::~PixelBuffer() {
    // A buffer whose data_ was moved out has nothing to return.
    if (data_)
        StoragePool::shared().give(bytesPerRow_ * std::size_t(height_), std::move(data_));
}

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height, std::uint32_t pixelFormat,
                                                 const PixelBufferAttributes&) {
    // Capping each side at kMaxSide keeps stride × height far below size_t overflow.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    // Rounds width × 4 up to a multiple of 64. For example, a width of 1080 gives 4320 bytes,
    // which becomes 4352.
    const std::size_t rowBytes = (std::size_t(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, pixelFormat, rowBytes));
}

} // namespace quorbel::media
