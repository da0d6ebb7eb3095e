/*
 * Keeps decoded images in a list ordered most recent first, with a hash map from key to list
 * position. Every public method takes the mutex, and evictLocked expects it to be held already.
 */
#include "platform/net/MemoryImageCache.h"

namespace quorbel::net {

std::shared_ptr<const graphics::Image> MemoryImageCache::image(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end())
        return nullptr;
    // splice moves the hit to the front without invalidating the iterator stored in index_, so the
    // map needs no update.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->image;
}

void MemoryImageCache::insert(const std::string& key, std::shared_ptr<const graphics::Image> image) {
    if (!image)
        return;
    // Cost is rows times row stride, for example 400 bytes per row times 100 rows gives 40000.
    const std::size_t bytes = cost(*image);
    std::lock_guard lock(mutex_);
    // An existing entry under the key is removed first, so a replacement never counts twice in
    // total_; an oversized replacement still removes the old one.
    if (auto found = index_.find(key); found != index_.end()) {
        total_ -= found->second->bytes;
        order_.erase(found->second);
        index_.erase(found);
    }
    if (bytes > capacity_)
        return;
    order_.push_front({key, std::move(image), bytes});
    index_[key] = order_.begin();
    total_ += bytes;
    evictLocked();
}

void MemoryImageCache::removeAll() {
    std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
    total_ = 0;
}

std::size_t MemoryImageCache::totalBytes() const {
    std::lock_guard lock(mutex_);
    return total_;
}

void MemoryImageCache::evictLocked() {
    // Drops from the back, oldest first, until the total fits; the newest entry always fits alone,
    // since oversized images are refused above.
    while (total_ > capacity_ && !order_.empty()) {
        total_ -= order_.back().bytes;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

} // namespace quorbel::net
