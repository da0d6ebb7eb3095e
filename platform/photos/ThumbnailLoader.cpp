/*
 * Decodes picker thumbnails on a global user-initiated queue and hands them back on the main
 * queue. request puts a file in the shared waiting_ deque and starts a worker when fewer than
 * maximumConcurrent_ are running. Each worker (work) pops from the front until the deque is empty,
 * then lowers running_ and ends. turnRequests_ and turnOpen_ keep one main-loop turn's requests at
 * the head in arrival order, and generation_ lets withdrawAll cancel deliveries of decodes already
 * taken. All of this shared state is guarded by mutex_.
 */
#include "platform/photos/ThumbnailLoader.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/CoverDecode.h"
#include "platform/graphics/ImageTransform.h"

#include <algorithm>

namespace quorbel::photos {

std::shared_ptr<ThumbnailLoader> ThumbnailLoader::make(Delivery deliver, int maximumConcurrent,
                                                       Decode decode) {
    // The constructor is private, so every loader is owned by a shared_ptr, which shared_from_this
    // in request and work needs; a limit below 1 becomes 1.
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
    bool startTurn = false;
    {
        std::lock_guard lock(mutex_);
        // A file already waiting is taken out first, so it is queued only once, at its new place.
        removeWaiting(file);
        if (!turnOpen_) {
            turnOpen_ = true;
            turnRequests_ = 0;
            startTurn = true;
        }
        // Goes after this turn's earlier requests and ahead of older turns: turn one asks for A
        // and B, giving [A, B]; turn two asks for C and D, giving [C, D, A, B] with turnRequests_
        // at 2.
        waiting_.insert(waiting_.begin() + static_cast<std::ptrdiff_t>(turnRequests_), {file, side});
        ++turnRequests_;
    }
    std::weak_ptr<ThumbnailLoader> weakSelf = shared_from_this();
    if (startTurn)
        foundation::DispatchQueue::main()->async([weakSelf] {
            if (auto self = weakSelf.lock()) {
                std::lock_guard lock(self->mutex_);
                self->turnOpen_ = false;
                self->turnRequests_ = 0;
            }
        });
    {
        std::lock_guard lock(mutex_);
        // At the limit, a worker that is already running will take this request from the deque.
        if (running_ >= maximumConcurrent_)
            return;
        ++running_;
    }
    foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated)->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->work();
    });
}

void ThumbnailLoader::withdraw(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    removeWaiting(file);
}

void ThumbnailLoader::withdrawAll() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    turnRequests_ = 0;
    ++generation_;
}

void ThumbnailLoader::removeWaiting(const std::filesystem::path& file) {
    const auto found =
        std::find_if(waiting_.begin(), waiting_.end(), [&](const Request& r) { return r.file == file; });
    if (found == waiting_.end())
        return;
    // Removing one of this turn's requests lowers the count, so the next insert still lands right
    // after the rest of the turn.
    if (static_cast<std::size_t>(found - waiting_.begin()) < turnRequests_)
        --turnRequests_;
    waiting_.erase(found);
}

std::size_t ThumbnailLoader::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void ThumbnailLoader::work() {
    for (;;) {
        Request next;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                --running_;
                return;
            }
            next = std::move(waiting_.front());
            waiting_.pop_front();
            // While the count is above zero the front is this turn's oldest request, so taking it
            // lowers the count.
            if (turnRequests_ > 0)
                --turnRequests_;
            // If withdrawAll runs after this snapshot, the delivery below is skipped.
            generation = generation_;
        }
        // Decoded outside the lock, so new requests and other workers are not held up.
        auto thumbnail = decode_(next.file, next.side);
        std::weak_ptr<ThumbnailLoader> weakSelf = shared_from_this();
        foundation::DispatchQueue::main()->async(
            [weakSelf, generation, file = std::move(next.file), thumbnail] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->generation_ != generation)
                        return; // withdrawn while it was decoded
                }
                self->deliver_(file, thumbnail);
            });
    }
}

} // namespace quorbel::photos
