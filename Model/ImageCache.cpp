/*
 * Keeps undo images as PNG data on a private serial queue. store numbers each image and encodes
 * it, keeping the newest cacheMaxCount entries in a map and spilling the lowest id to a file.
 * image takes an entry out of memory or reads its file. The constructor prepares the folder and
 * decides whether the cache is enabled, and clear removes the folder without needing an instance.
 */
#include "Model/ImageCache.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/ImageCodec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
namespace console = quorbel::foundation::console;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

fs::path ImageCache::basePath() {
    return quorbel::foundation::paths::cachesDirectory() / "undo_cache";
}

// The default probe reports the available capacity of the volume that holds the folder.
ImageCache::ImageCache() : ImageCache(quorbel::foundation::paths::volumeAvailableCapacity) {}

ImageCache::ImageCache(const CapacityProbe& probe)
    : queue_(quorbel::foundation::DispatchQueue::makeSerial("ImageCache",
                                                            quorbel::foundation::DispatchQoS::utility)) {
    auto path = basePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // A failure here is only logged. The cache may still be enabled, and later disk writes
        // then fail and are logged.
        if (!fs::create_directories(path, ec) || ec) {
            console::print("Can't create cache directory");
        }
    }
    // Without a probe, or when the probe reports no value, the cache stays disabled.
    if (probe) {
        auto available = probe(path);
        isEnabled = available && *available >= requiredFreeBytes;
    }
}

ImageCache::~ImageCache() {
    // Queued encodes capture this, so they must finish before the members are destroyed.
    waitForPendingWork();
}

void ImageCache::waitForPendingWork() {
    queue_->sync([] {});
}

int ImageCache::store(const ImagePtr& image) {
    if (!image || !isEnabled) {
        return -1;
    }
    // The id is taken on the calling thread, so it can be returned before encoding runs. The first
    // store of each object gets 1.
    int identifier = ++imageID;
    queue_->async([this, image, identifier] {
        cache_[identifier] = quorbel::graphics::encodePNG(*image);
        // The map is ordered by id, so begin is the oldest entry. Example: with entries 1 to 5
        // held, storing 6 leaves six entries, so entry 1 goes to the file "1".
        if (cache_.size() > cacheMaxCount) {
            auto first = cache_.begin();
            auto data = std::move(first->second);
            int overflowID = first->first;
            cache_.erase(first);
            writeToDisk(data, overflowID);
        }
    });
    return identifier;
}

ImagePtr ImageCache::image(int identifier) {
    return queue_->sync([this, identifier]() -> ImagePtr {
        if (auto it = cache_.find(identifier); it != cache_.end() && it->second) {
            // The data is moved out and the entry erased, so an entry in memory can be fetched
            // only once. An entry holding no data (a failed encode) is kept and falls through to
            // the disk check.
            auto data = std::move(*it->second);
            cache_.erase(it);
            return quorbel::graphics::imageWithData(data);
        }
        // A disk entry stays listed, so its file can be read again.
        if (diskHashes_.count(identifier)) {
            return readFromDisk(identifier);
        }
        return nullptr;
    });
}

void ImageCache::writeToDisk(const std::optional<std::vector<std::uint8_t>>& data,
                             std::optional<int> identifier) {
    if (!data || !identifier) {
        return;
    }
    // Ids restart at 1 for each cache object, so truncation overwrites a file of the same name
    // left earlier.
    auto path = basePath() / std::to_string(*identifier);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        file.close();
    }
    // This also catches failures from the write or the close. Only a good write records the id
    // that image checks before reading a file.
    if (!file) {
        console::print("The file \"" + std::to_string(*identifier) +
                       "\" couldn't be saved: " + std::strerror(errno));
        return;
    }
    diskHashes_.insert(*identifier);
    console::print("write successful");
}

ImagePtr ImageCache::readFromDisk(int identifier) {
    auto path = basePath() / std::to_string(identifier);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        console::print("The file \"" + std::to_string(identifier) +
                       "\" couldn't be opened: " + std::strerror(errno));
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return quorbel::graphics::imageWithData(bytes);
}

void ImageCache::clear() {
    auto path = basePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        console::print("The file \"undo_cache\" couldn't be removed because no such file exists.");
        return;
    }
    fs::remove_all(path, ec);
    if (ec) {
        console::print("The file \"undo_cache\" couldn't be removed: " + ec.message());
        return;
    }
    console::print("image cache cleared");
}

// Both test accessors read through the queue, so they see every store queued before them.
std::size_t ImageCache::memoryEntryCountForTesting() {
    return queue_->sync([this] { return cache_.size(); });
}

std::set<int> ImageCache::diskEntriesForTesting() {
    return queue_->sync([this] { return diskHashes_; });
}
