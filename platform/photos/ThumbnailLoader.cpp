#include "platform/photos/ThumbnailLoader.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/CoverDecode.h"
#include "platform/graphics/ImageTransform.h"

#include <algorithm>

namespace quorbel::photos {

std::shared_ptr<ThumbnailLoader> ThumbnailLoader::make(Delivery deliver, int maximumConcurrent,
                                                       Decode decode) {
    return std::shared_ptr<ThumbnailLoader>(
        new ThumbnailLoader(std::move(deliver), std::max(1, maximumConcurrent), std::move(decode)));
}

ThumbnailLoader::ThumbnailLoader(Delivery deliver, int maximumConcurrent, Decode decode)
    : deliver_(std::move(deliver)), maximumConcurrent_(maximumConcurrent), decode_(std::move(decode)) {}

std::shared_ptr<const graphics::Image> ThumbnailLoader::decodeThumbnail(const std::filesystem::path& file,
                                                                        int side) {
    return graphics::fixedOrientation(graphics::decodeImageFileToCover(file, side, side).image);
}

void ThumbnailLoader::request(const std::filesystem::path& file, int side) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [&](const Request& r) { return r.file == file; });
        waiting_.push_front({file, side});
        if (running_ >= maximumConcurrent_)
            return;
        ++running_;
    }
    std::weak_ptr<ThumbnailLoader> weakSelf = shared_from_this();
    foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated)->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->work();
    });
}

void ThumbnailLoader::withdraw(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [&](const Request& r) { return r.file == file; });
}

std::size_t ThumbnailLoader::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void ThumbnailLoader::work() {
    for (;;) {
        Request next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                --running_;
                return;
            }
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        auto thumbnail = decode_(next.file, next.side);
        std::weak_ptr<ThumbnailLoader> weakSelf = shared_from_this();
        foundation::DispatchQueue::main()->async([weakSelf, file = std::move(next.file), thumbnail] {
            if (auto self = weakSelf.lock())
                self->deliver_(file, thumbnail);
        });
    }
}

} // namespace quorbel::photos
