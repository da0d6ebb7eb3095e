#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorbel::foundation::paths {

// The app's folders, created on demand (with their parents) when asked for. With QUORBEL_HOME set (tests,
// portable runs) they all live below it: tmp/, cache/, support/, config/, pictures/; a relative value is
// taken below the current folder, and an empty one counts as unset. Otherwise:
// - temporaryDirectory: $TMPDIR (or /tmp) / quorbel-<uid>, private to the user (mode 0700);
// - cachesDirectory: $XDG_CACHE_HOME (or ~/.cache) / quorbel;
// - applicationSupportDirectory (the data folder): $XDG_DATA_HOME (or ~/.local/share) / quorbel;
// - configDirectory: $XDG_CONFIG_HOME (or ~/.config) / quorbel;
// - picturesDirectory: the user's pictures folder ($XDG_PICTURES_DIR, user-dirs.dirs, or ~/Pictures).
// One instance runs per data folder, so the cache and config folders belong to one data folder too: for a
// data folder other than the default one (~/.local/share) they are "homes/<name>-<hash of the data
// folder>" below the folders above; the default data folder keeps the folders above themselves.
// Whoever asks for the temporary folder holds a shared lock on it from then on (see TemporaryFolder).
std::filesystem::path temporaryDirectory();
std::filesystem::path cachesDirectory();
std::filesystem::path applicationSupportDirectory();
std::filesystem::path configDirectory();
std::filesystem::path picturesDirectory();

// Bytes available to an unprivileged user on the volume holding `path` (statvfs f_bavail × f_frsize);
// none when it cannot be asked.
std::optional<std::int64_t> volumeAvailableCapacity(const std::filesystem::path& path);

} // namespace quorbel::foundation::paths
