#pragma once

#include "platform/graphics/Image.h"
#include "platform/net/DiskImageCache.h"
#include "platform/net/ImageDecoding.h"
#include "platform/net/MemoryImageCache.h"
#include "platform/net/URL.h"
#include "platform/net/URLSessionConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::foundation {
class DispatchQueue;
}

namespace quorbel::net {

class URLSession;

// Fills views with remote pictures: memory cache (LRU, byte-capped), then disk cache, then a download
// (http and https only), decoded within limits off the main thread.
//
// Each load binds a target (an image view, a cell) to an address; a later load for the same target
// replaces the binding, so a reused cell only ever receives the picture of its latest address. Deliveries
// happen on the main thread: at once for a memory hit, later otherwise. Call `load` on the main thread.
class RemoteImageLoader : public std::enable_shared_from_this<RemoteImageLoader> {
public:
    struct Options {
        std::size_t memoryCapacityBytes = std::size_t{96} << 20;
        std::uintmax_t diskCapacityBytes = std::uintmax_t{256} << 20;
        std::filesystem::path diskFolder; // empty: "remote_images" in the caches folder
        ImageLimits limits;
        // Time and speed limits of the downloads (their byte limit is limits.maximumBytes).
        URLSessionConfiguration transfers = [] {
            URLSessionConfiguration configuration;
            configuration.timeoutIntervalForResource = 60;
            return configuration;
        }();
    };
    using Delivery = std::function<void(std::shared_ptr<const graphics::Image>)>;

    static std::shared_ptr<RemoteImageLoader> shared();
    static std::shared_ptr<RemoteImageLoader> make(Options options);

    // Binds `target` to `url` and hands it the picture when it is there. Without an address (or one that
    // is not http/https) the binding is only cleared: `deliver` is never called. A failed download
    // delivers nothing either. With a `cover` size the picture is decoded no larger than needed to fill
    // it (see decodeImage): a preview costs what its view shows, whatever size the file declares.
    void load(const std::shared_ptr<void>& target, const std::optional<URL>& url, Delivery deliver,
              PixelSize cover = {});
    // Forgets the target's binding: nothing in flight reaches it any more.
    void cancel(const void* target);

    MemoryImageCache& memoryCache() { return memory_; }
    DiskImageCache& diskCache() { return disk_; }

private:
    explicit RemoteImageLoader(Options options);
    struct Binding {
        std::weak_ptr<void> target;
        std::uint64_t generation = 0;
    };
    using Completion = std::function<void(std::shared_ptr<const graphics::Image>)>;

    // Off the main thread: disk, then network; `done` runs on the main thread. Decoding is serial, so one
    // large file at a time is ever being reduced.
    void fetch(const URL& url, PixelSize cover, Completion done);
    void download(const URL& url, PixelSize cover);
    void finishFetch(const std::string& key, std::shared_ptr<const graphics::Image> image);
    // The memory cache's key: the address, and the size the picture was decoded for.
    static std::string memoryKey(const URL& url, PixelSize cover);
    void pruneBindings();

    Options options_;
    MemoryImageCache memory_;
    DiskImageCache disk_;
    std::shared_ptr<URLSession> session_;
    std::shared_ptr<foundation::DispatchQueue> diskQueue_;
    std::map<const void*, Binding> bindings_; // main thread only
    std::uint64_t nextGeneration_ = 1;
    std::mutex mutex_;
    std::map<std::string, std::vector<Completion>> inFlight_;
};

} // namespace quorbel::net
