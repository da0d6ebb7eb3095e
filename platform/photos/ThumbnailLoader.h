#pragma once

#include "platform/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace quorbel::photos {

// Makes the picker's thumbnails off the main thread: at most `maximumConcurrent` decodes at once, the
// latest requests first (the cells just scrolled into view) but those of one turn of the main loop (one
// layout of the grid) in the order they came, top to bottom; a request withdrawn before its turn (its cell
// scrolled away) is never decoded. Each picture is decoded for its thumbnail's pixels, never
// at the size its file declares. Deliveries come on the main queue; nothing is kept once delivered.
class ThumbnailLoader : public std::enable_shared_from_this<ThumbnailLoader> {
public:
    // The thumbnail of the file filling `side` x `side` pixels, upright; nullptr when it cannot be decoded.
    using Decode =
        std::function<std::shared_ptr<const graphics::Image>(const std::filesystem::path&, int side)>;
    using Delivery =
        std::function<void(const std::filesystem::path&, std::shared_ptr<const graphics::Image>)>;

    static std::shared_ptr<ThumbnailLoader> make(Delivery deliver, int maximumConcurrent = 2,
                                                 Decode decode = decodeThumbnail);
    static std::shared_ptr<const graphics::Image> decodeThumbnail(const std::filesystem::path& file,
                                                                  int side);

    // Queues the file ahead of every request of earlier turns, after those of this turn (a file already
    // waiting moves up). Called on the main thread.
    void request(const std::filesystem::path& file, int side);
    // Drops the file's waiting request; a decode already running still delivers.
    void withdraw(const std::filesystem::path& file);
    // Drops every waiting request; the decodes already running deliver nothing. Later requests are served
    // as usual. Called on the main thread.
    void withdrawAll();
    std::size_t waiting() const;

private:
    struct Request {
        std::filesystem::path file;
        int side = 0;
    };
    ThumbnailLoader(Delivery deliver, int maximumConcurrent, Decode decode);
    void work();
    void removeWaiting(const std::filesystem::path& file);

    const Delivery deliver_;
    const int maximumConcurrent_;
    const Decode decode_;
    mutable std::mutex mutex_;
    std::deque<Request> waiting_;
    // The requests of the current turn lead the queue: how many of them still wait, and whether the turn
    // is still on (its end is queued on the main queue).
    std::size_t turnRequests_ = 0;
    bool turnOpen_ = false;
    int running_ = 0;
    // Counts withdrawAll calls: a decode taken before the latest one is not delivered.
    std::uint64_t generation_ = 0;
};

} // namespace quorbel::photos
