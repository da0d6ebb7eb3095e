#pragma once

#include "platform/net/URLSessionTask.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quorbel::net {

// Downloaded image files in one folder, each named by a hash of its address (never by the address
// itself); the address is stored inside and checked on reading, so two addresses never share a file.
// Past the capacity the least recently written files go first. Thread-safe.
class DiskImageCache {
public:
    DiskImageCache(std::filesystem::path folder, std::uintmax_t capacityBytes);

    std::optional<Data> data(const std::string& key) const;
    void store(const std::string& key, const Data& data);
    void removeAll();
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path fileFor(const std::string& key) const;

private:
    void trim();

    std::filesystem::path folder_;
    std::uintmax_t capacity_;
    mutable std::mutex mutex_;
};

} // namespace quorbel::net
