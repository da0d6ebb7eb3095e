/*
 * Backs UserDefaults with an in-memory nlohmann JSON object that mirrors the settings file. The
 * constructor and reload() fill it through readFile. Getters look a key up under mutex_ and return
 * nullopt when it is missing or of another JSON type. Every set or removeObject changes the object
 * and then rewrites the whole file while still holding the lock. Byte data is stored as a one-key
 * object holding base64 text made by encodeBase64 and read back by decodeBase64.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quorbel::foundation {

namespace {

using Json = nlohmann::json;

// JSON has no byte strings: data is stored as an object with this one key and base64 text.
constexpr const char* dataKey = "$base64";

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes at a time into a 24-bit chunk and emits four 6-bit characters, with '=' for
// the characters a short final group lacks. For 5 bytes the reserve is (5 + 2) / 3 * 4 = 8; the
// second group starts at i = 3 and has bytes 3 and 4 but no byte 5, so only its last character
// becomes '='.
std::string encodeBase64(const UserDefaults::Data& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t chunk = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            chunk |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            chunk |= bytes[i + 2];
        }
        text.push_back(base64Alphabet[(chunk >> 18) & 63]);
        text.push_back(base64Alphabet[(chunk >> 12) & 63]);
        text.push_back(i + 1 < bytes.size() ? base64Alphabet[(chunk >> 6) & 63] : '=');
        text.push_back(i + 2 < bytes.size() ? base64Alphabet[chunk & 63] : '=');
    }
    return text;
}

// Returns nullopt unless the length is a multiple of 4 and every character is in the alphabet; '='
// is accepted only in the last group, and once one is seen only more '=' may follow. An empty
// string yields empty data.
std::optional<UserDefaults::Data> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    auto valueOf = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    UserDefaults::Data bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // A pad still shifts the chunk by 6 so the real bits stay in the top positions; one
            // '=' makes the group yield two bytes, two make it yield one.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
                chunk <<= 6;
                continue;
            }
            int value = valueOf(c);
            if (value < 0 || padding > 0) {
                return std::nullopt;
            }
            chunk = (chunk << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<std::uint8_t>(chunk));
        }
    }
    return bytes;
}

// Missing, unreadable, unparsable or non-object content all come back as an empty object, so a bad
// file starts empty and is replaced by the next write.
Json readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return Json::object();
    }
    std::stringstream buffer;
    buffer << stream.rdbuf();
    Json parsed = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return Json::object();
    }
    return parsed;
}

} // namespace

struct UserDefaults::Values {
    Json json = Json::object();

    // The returned pointer points into json and stays valid only while mutex_ is held and the
    // object is unchanged.
    const Json* find(std::string_view key) const {
        auto found = json.find(std::string(key));
        return found == json.end() ? nullptr : &*found;
    }
};

// The path is recomputed on every call, so a changed configuration directory replaces the cached
// instance; holders of the old shared_ptr keep using the old file.
std::shared_ptr<UserDefaults> UserDefaults::standard() {
    static std::mutex mutex;
    static std::shared_ptr<UserDefaults> current;
    auto file = paths::configDirectory() / "defaults.json";
    std::lock_guard lock(mutex);
    if (!current || current->filePath() != file) {
        current = std::make_shared<UserDefaults>(file);
    }
    return current;
}

// Loads without locking, since no other thread can reach the object before construction ends.
UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), values_(std::make_unique<Values>()) {
    values_->json = readFile(file_);
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::reload() {
    // Reads outside the lock so file access does not block getters; a vanished or broken file
    // replaces every in-memory value with an empty object.
    Json fresh = readFile(file_);
    std::lock_guard lock(mutex_);
    values_->json = std::move(fresh);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Unsigned numbers are checked first: one above INT64_MAX, such as 2^63, reads as absent
    // instead of wrapping negative. Floating-point numbers fail both tests and read as absent.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    // is_number accepts integers too, so a stored 3 reads as 3.0; integers beyond 2^53 may lose
    // precision.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<float> UserDefaults::floatValue(std::string_view key) const {
    auto value = doubleValue(key);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<UserDefaults::Data> UserDefaults::data(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    // Accepts only the exact shape set(Data) writes: an object whose single key is dataKey holding
    // a string. Text that fails to decode also reads as absent.
    if (value == nullptr || !value->is_object() || value->size() != 1 || !value->contains(dataKey) ||
        !(*value)[dataKey].is_string()) {
        return std::nullopt;
    }
    return decodeBase64((*value)[dataKey].get<std::string>());
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = values_->find(key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    // One non-string element makes the whole result absent; an empty array reads as an empty
    // vector.
    for (const auto& element : *value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_->find(key) != nullptr;
}

namespace {

// Invalid UTF-8 in a key or value is written as U+FFFD instead of failing the whole file.
std::string serialize(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

// Memory changes before the write, so a failed write still leaves the new value readable. The lock
// spans serialisation and writing, so concurrent setters write the file one at a time.
template <class Value> bool UserDefaults::store(std::string_view key, Value&& value) {
    std::lock_guard lock(mutex_);
    values_->json[std::string(key)] = std::forward<Value>(value);
    return writeFileAtomically(file_, serialize(values_->json));
}

bool UserDefaults::set(std::string_view key, bool value) {
    return store(key, value);
}
bool UserDefaults::set(std::string_view key, int value) {
    // Widened to int64 so it is stored as a JSON integer and reads back through integer().
    return store(key, static_cast<std::int64_t>(value));
}
bool UserDefaults::set(std::string_view key, std::int64_t value) {
    return store(key, value);
}
bool UserDefaults::set(std::string_view key, double value) {
    return store(key, value);
}
bool UserDefaults::set(std::string_view key, float value) {
    return store(key, static_cast<double>(value));
}
bool UserDefaults::set(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}
bool UserDefaults::set(std::string_view key, const char* value) {
    // A null pointer stores an empty string instead of building std::string from null.
    return store(key, std::string(value != nullptr ? value : ""));
}
bool UserDefaults::set(std::string_view key, const std::string& value) {
    return store(key, value);
}
bool UserDefaults::set(std::string_view key, const Data& value) {
    return store(key, Json{{dataKey, encodeBase64(value)}});
}
bool UserDefaults::set(std::string_view key, const std::vector<std::string>& value) {
    return store(key, value);
}

bool UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Erasing a missing key changes nothing, but the file is rewritten anyway.
    values_->json.erase(std::string(key));
    return writeFileAtomically(file_, serialize(values_->json));
}

} // namespace quorbel::foundation
