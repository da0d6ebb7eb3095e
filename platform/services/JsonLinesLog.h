#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace quorbel::services {

// An append-only file of one JSON document per line. Each append opens, writes one whole line and closes,
// so lines from threads never mix and a crash loses at most the line being written. Thread-safe.
class JsonLinesLog {
public:
    explicit JsonLinesLog(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }
    // False when the folder cannot be made or the file not written.
    [[nodiscard]] bool append(const std::string& jsonLine);

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

} // namespace quorbel::services
