#pragma once

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The images undo and redo of brush edits need, under integer ids 1, 2, 3, ... (−1: nothing stored).
// Up to cacheMaxCount entries stay in memory as PNG data; older ones overflow to files named by the id in
// the "undo_cache" folder under the app's caches. An entry in memory can be fetched once; one on disk
// any number of times.
//
// store() and image() are called on the main thread. Encoding, the tables and the disk writes belong to
// one serial utility queue: store() queues its work and returns at once; image() waits for that queue,
// so it sees every earlier store(). The destructor waits for queued work, so nothing outlives the object.
class ImageCache {
public:
    // Free bytes below this leave the cache disabled (and with it undo).
    static constexpr std::int64_t requiredFreeBytes = 801'000'000;
    using CapacityProbe = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

    // Creates the folder (and its parents) when missing, then enables the cache when the volume has at
    // least requiredFreeBytes available (statvfs). Tests pass their own probe.
    ImageCache();
    explicit ImageCache(const CapacityProbe& probe);
    virtual ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The id under which the image will be found, or −1 for no image or a disabled cache.
    virtual int store(const std::shared_ptr<const quorbel::graphics::Image>& image);
    // The stored image, or nullptr (unknown id, −1, an entry already fetched from memory, or bad data).
    virtual std::shared_ptr<const quorbel::graphics::Image> image(int identifier);
    // Runs on the cache's queue: writes one entry's PNG data to its file.
    virtual void writeToDisk(const std::optional<std::vector<std::uint8_t>>& data,
                             std::optional<int> identifier);
    virtual std::shared_ptr<const quorbel::graphics::Image> readFromDisk(int identifier);

    // Removes the whole folder; needs no cache object.
    static void clear();
    // <caches>/undo_cache
    static std::filesystem::path basePath();

    bool isEnabled = false;
    int imageID = 0;
    const std::size_t cacheMaxCount = 5;

    // Waits for queued work (tests use it to look at the tables).
    void waitForPendingWork();
    std::size_t memoryEntryCountForTesting();
    std::set<int> diskEntriesForTesting();

private:
    std::shared_ptr<quorbel::foundation::DispatchQueue> queue_;
    // Queue-owned: PNG data by id (an entry may hold none when encoding failed), ids written to disk.
    std::map<int, std::optional<std::vector<std::uint8_t>>> cache_;
    std::set<int> diskHashes_;
};
