#include "platform/foundation/Paths.h"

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

std::optional<fs::path> quorbelHome() {
    return environmentPath("QUORBEL_HOME");
}

fs::path ensured(fs::path folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

fs::path xdgFolder(const char* variable, const char* fallbackBelowHome) {
    auto base = environmentPath(variable).value_or(homeDirectory() / fallbackBelowHome);
    return ensured(base / "quorbel");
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
    ::mkdir(folder.c_str(), 0700);
    if (isPrivateFolder(folder)) {
        return folder;
    }
    std::lock_guard lock(mutex);
    if (!fallback || !isPrivateFolder(*fallback)) {
        std::string pattern = (base / "quorbel-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            fallback = fs::path(pattern);
        } else {
            fallback = ensured(homeDirectory() / ".cache" / "quorbel" / "tmp");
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
    if (auto home = quorbelHome()) {
        return ensured(*home / "tmp");
    }
    return privateTemporaryFolder();
}

fs::path cachesDirectory() {
    if (auto home = quorbelHome()) {
        return ensured(*home / "cache");
    }
    return xdgFolder("XDG_CACHE_HOME", ".cache");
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
    return xdgFolder("XDG_CONFIG_HOME", ".config");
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
