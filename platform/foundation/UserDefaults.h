#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::foundation {

// Typed key-value settings persisted as a JSON file. Every set and remove rewrites the file at once and
// atomically (temporary file, fsync, rename), so a crash never leaves a half-written file: the old or the
// new contents survive. A value that is missing or of another type reads as absent (std::nullopt).
// Integers read as doubles too; a double never reads as an integer. Thread-safe.
class UserDefaults {
public:
    using Data = std::vector<std::uint8_t>;

    // The app's defaults: "defaults.json" in paths::configDirectory(). When QUORBEL_HOME or XDG_CONFIG_HOME
    // changes (tests), the next call opens the file of the new location.
    static std::shared_ptr<UserDefaults> standard();

    // Loads `file` when it exists; an unreadable or malformed file starts empty (and is replaced on write).
    explicit UserDefaults(std::filesystem::path file);

    const std::filesystem::path& filePath() const { return file_; }

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<float> floatValue(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Data> data(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    bool contains(std::string_view key) const;

    // Each returns whether the file was written; the value is kept in memory either way.
    bool set(std::string_view key, bool value);
    bool set(std::string_view key, int value);
    bool set(std::string_view key, std::int64_t value);
    bool set(std::string_view key, double value);
    bool set(std::string_view key, float value);
    bool set(std::string_view key, std::string_view value);
    bool set(std::string_view key, const char* value);
    bool set(std::string_view key, const std::string& value);
    bool set(std::string_view key, const Data& value);
    bool set(std::string_view key, const std::vector<std::string>& value);
    bool removeObject(std::string_view key);

    // Re-reads the file (what another process wrote).
    void reload();

    ~UserDefaults();

private:
    struct Values;
    template <class Value> bool store(std::string_view key, Value&& value);
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::unique_ptr<Values> values_;
};

} // namespace quorbel::foundation
