/*
 * Stores each cache entry as one file named by a 64-bit hash of its key, holding the key on a
 * first line followed by the raw bytes. A read compares the stored key, so a hash shared by two
 * keys reads as a miss. A write goes to a ".tmp" file that is then renamed over the target, after
 * which trim deletes the oldest-written files until the folder fits the capacity. One mutex
 * serialises reads, writes and removal.
 */
#include "platform/net/DiskImageCache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace quorbel::net {

namespace {

// Folds in each byte by xor and then multiplication, with unsigned wraparound, so equal keys
// always give the same name.
std::uint64_t fnv1a64(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace

DiskImageCache::DiskImageCache(std::filesystem::path folder, std::uintmax_t capacityBytes)
    : folder_(std::move(folder)), capacity_(capacityBytes) {}

std::filesystem::path DiskImageCache::fileFor(const std::string& key) const {
    char name[32];
    // 16 hex digits plus ".img" is 20 characters, well within the 32-byte buffer.
    std::snprintf(name, sizeof name, "%016llx.img", static_cast<unsigned long long>(fnv1a64(key)));
    return folder_ / name;
}

std::optional<Data> DiskImageCache::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    std::ifstream file(fileFor(key), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string storedKey;
    // The rest of the file after the key line is the data.
    if (!std::getline(file, storedKey) || storedKey != key)
        return std::nullopt;
    Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes;
}

void DiskImageCache::store(const std::string& key, const Data& data) {
    // A newline would end the stored key early, so such a key could never match on reading; it is
    // not stored.
    if (key.find('\n') != std::string::npos)
        return;
    std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const auto target = fileFor(key);
    auto temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return;
        file << key << '\n';
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!file)
            return;
    }
    // Renaming replaces any previous file for this key in one step.
    std::filesystem::rename(temporary, target, error);
    trim();
}

void DiskImageCache::removeAll() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

// Runs with the mutex held by store. Example: capacity 100, files of 60, 50 and 30 bytes from
// oldest to newest give a total of 140, so the 60-byte file goes and 80 remains.
void DiskImageCache::trim() {
    struct File {
        std::filesystem::path path;
        std::filesystem::file_time_type written;
        std::uintmax_t size;
    };
    std::vector<File> files;
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const auto size = entry.file_size(error);
        if (error)
            continue;
        files.push_back({entry.path(), entry.last_write_time(error), size});
        total += size;
    }
    if (total <= capacity_)
        return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.written < b.written; });
    for (const auto& file : files) {
        if (total <= capacity_)
            break;
        std::filesystem::remove(file.path, error);
        total -= file.size;
    }
}

} // namespace quorbel::net
