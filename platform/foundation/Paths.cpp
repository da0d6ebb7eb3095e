#include "platform/foundation/Paths.h"

#include "platform/foundation/TemporaryFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quorbel::foundation::paths {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        // XDG base directories must be absolute; a relative value is ignored as the standard asks.
        return std::nullopt;
    }
    return fs::path(value);
}

fs::path homeDirectory() {
    if (auto home = environmentPath("HOME")) {
        return *home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

// QUORBEL_HOME is the app's own variable, not an XDG one: a relative value names a folder below the current
// one and is made absolute here, so every folder derived from it is. Should the current folder be gone, the
// value is kept as given: what is made below it then fails, rather than landing in the default folders.
std::optional<fs::path> quorbelHome() {
    const char* value = std::getenv("QUORBEL_HOME");
    if (value == nullptr || value[0] == '\0') {
        return std::nullopt;
    }
    std::error_code error;
    fs::path home = fs::absolute(value, error);
    return error ? fs::path(value) : home;
}

fs::path ensured(fs::path folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

fs::path xdgBase(const char* variable, const char* fallbackBelowHome) {
    return environmentPath(variable).value_or(homeDirectory() / fallbackBelowHome);
}

fs::path xdgFolder(const char* variable, const char* fallbackBelowHome) {
    return ensured(xdgBase(variable, fallbackBelowHome) / "quorbel");
}

fs::path withoutTrailingSeparator(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    return normal.has_relative_path() && !normal.has_filename() ? normal.parent_path() : normal;
}

bool isDefaultBase(const char* variable, const char* fallbackBelowHome) {
    return withoutTrailingSeparator(xdgBase(variable, fallbackBelowHome)) ==
           withoutTrailingSeparator(homeDirectory() / fallbackBelowHome);
}

// A folder name that stands for one data folder: its parent's name (for people looking at it) and a
// 64-bit FNV-1a hash of its whole path.
std::string dataFolderKey(const fs::path& dataFolder) {
    const std::string whole = withoutTrailingSeparator(dataFolder).string();
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : whole) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    std::string name = withoutTrailingSeparator(dataFolder).parent_path().filename().string().substr(0, 32);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        c = plain ? c : '_';
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return (name.empty() ? std::string() : name + "-") + digits;
}

// Instances on different data folders run side by side (each data folder has its own instance lock), so
// what one of them writes must not land where another reads, writes or clears. Only the data folder
// decides: with the default one the cache and config folders stay where they always were, wherever
// XDG_CACHE_HOME and XDG_CONFIG_HOME point (settings kept there must not be lost to a move); any other
// data folder gets a subfolder of its own below them.
fs::path xdgFolderOfDataHome(const char* variable, const char* fallbackBelowHome) {
    fs::path folder = xdgFolder(variable, fallbackBelowHome);
    if (isDefaultBase("XDG_DATA_HOME", ".local/share")) {
        return folder;
    }
    return ensured(folder / "homes" / dataFolderKey(xdgBase("XDG_DATA_HOME", ".local/share") / "quorbel"));
}

// A folder in /tmp is shared with other users: take ours only when it is a real folder we own and no one
// else can enter; otherwise make a fresh private one.
bool isPrivateFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

fs::path privateTemporaryFolder() {
    static std::mutex mutex;
    static std::optional<fs::path> fallback;
    fs::path base = environmentPath("TMPDIR").value_or(fs::path("/tmp"));
    fs::path folder = base / ("quorbel-" + std::to_string(getuid()));
    if (::mkdir(folder.c_str(), 0700) == 0) {
        TemporaryFolder::markAsOwn(folder);
    }
    if (isPrivateFolder(folder)) {
        return folder;
    }
    std::lock_guard lock(mutex);
    if (!fallback || !isPrivateFolder(*fallback)) {
        std::string pattern = (base / "quorbel-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            fallback = fs::path(pattern);
            TemporaryFolder::markAsOwn(*fallback);
        } else {
            fallback = TemporaryFolder::make(homeDirectory() / ".cache" / "quorbel" / "tmp", 0700);
        }
    }
    return *fallback;
}

// The pictures entry of ~/.config/user-dirs.dirs, e.g. XDG_PICTURES_DIR="$HOME/Pictures".
std::optional<fs::path> userDirsPictures() {
    auto config = environmentPath("XDG_CONFIG_HOME").value_or(homeDirectory() / ".config");
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    const std::string prefix = "XDG_PICTURES_DIR=\"";
    while (std::getline(file, line)) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            return fs::path(homeDirectory().string() + value.substr(5));
        }
        if (!value.empty() && value[0] == '/') {
            return fs::path(value);
        }
    }
    return std::nullopt;
}

} // namespace

fs::path temporaryDirectory() {
    fs::path folder =
        quorbelHome() ? TemporaryFolder::make(*quorbelHome() / "tmp", 0777) : privateTemporaryFolder();
    TemporaryFolder::holdShared(folder);
    return folder;
}

fs::path cachesDirectory() {
    if (auto home = quorbelHome()) {
        return ensured(*home / "cache");
    }
    return xdgFolderOfDataHome("XDG_CACHE_HOME", ".cache");
}

fs::path applicationSupportDirectory() {
    if (auto home = quorbelHome()) {
        return ensured(*home / "support");
    }
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path configDirectory() {
    if (auto home = quorbelHome()) {
        return ensured(*home / "config");
    }
    return xdgFolderOfDataHome("XDG_CONFIG_HOME", ".config");
}

fs::path picturesDirectory() {
    if (auto home = quorbelHome()) {
        return ensured(*home / "pictures");
    }
    if (auto pictures = environmentPath("XDG_PICTURES_DIR")) {
        return ensured(*pictures);
    }
    return ensured(userDirsPictures().value_or(homeDirectory() / "Pictures"));
}

std::optional<std::int64_t> volumeAvailableCapacity(const fs::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

} // namespace quorbel::foundation::paths
