#pragma once

#include "platform/graphics/Image.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorbel::net {

// Decoded images by key, least recently used dropped first once their pixel bytes pass the capacity. An
// image larger than the whole capacity is not kept. Thread-safe.
class MemoryImageCache {
public:
    explicit MemoryImageCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}

    std::shared_ptr<const graphics::Image> image(const std::string& key);
    void insert(const std::string& key, std::shared_ptr<const graphics::Image> image);
    void removeAll();
    std::size_t totalBytes() const;
    std::size_t capacityBytes() const { return capacity_; }

    static std::size_t cost(const graphics::Image& image) {
        return image.bytesPerRow() * static_cast<std::size_t>(image.height());
    }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const graphics::Image> image;
        std::size_t bytes;
    };
    void evictLocked();

    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::size_t total_ = 0;
    std::list<Entry> order_; // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace quorbel::net
