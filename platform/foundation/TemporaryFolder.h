#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace quorbel::foundation {

// The app's temporary folder, shared by every running instance of the app (one per data home) and cleaned
// only when it is safe:
// - the process that creates the folder marks it as the app's own (a file named kMarkName), so a folder
//   that was already there (a QUORBEL_HOME chosen by hand) is never cleaned;
// - every process that uses the folder holds a shared lock (flock) on the folder itself as long as it
//   runs. No file has to stay for that, so nothing a /tmp cleaner removes can release it, and
//   systemd-tmpfiles skips a locked folder altogether;
// - cleaning takes the lock exclusively, and only when no other process holds it; afterwards it drops
//   back to shared so other instances can start.
class TemporaryFolder {
public:
    static constexpr std::string_view kMarkName = ".quorbel-temporary-folder";

    // Creates `folder` (its parents first) with `mode`; when this call made it, marks it as the app's.
    static std::filesystem::path make(const std::filesystem::path& folder, mode_t mode);
    // Marks a folder this process has just made (mkdtemp).
    static void markAsOwn(const std::filesystem::path& folder);
    // A real folder of this user carrying the app's mark.
    static bool isOwn(const std::filesystem::path& folder);

    // This process takes (or keeps) its shared lock on `folder`; one folder at a time: taking it on
    // another folder, or on a folder that replaced the locked one, lets the earlier lock go.
    static void holdShared(const std::filesystem::path& folder);
    // This process no longer uses the folder: its lock goes (until the folder is asked for again).
    static void letGo();
    // Runs `clean` while this process alone holds the lock on `folder`, then holds it shared again.
    // Returns false, without running it, when the folder is not the app's own or another process uses it.
    [[nodiscard]] static bool runAlone(const std::filesystem::path& folder,
                                       const std::function<void()>& clean);
};

} // namespace quorbel::foundation
