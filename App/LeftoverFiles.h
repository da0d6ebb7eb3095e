#pragma once

#include <filesystem>
#include <string_view>

// Files an earlier run of the app left in its temporary folder when it was cut off (quit or killed during
// an export or a download): an export's "<UUID>.mov" and live-photo "<UUID>.jpg", a download's
// "download-XXXXXX". removeLeftoverFiles deletes exactly those, never other files, and only when no other
// instance of the app is running (their files may be in use): every instance holds a shared lock on
// kInstanceLockName in the folder for as long as it runs, and cleans only when it can take the lock alone.
inline constexpr std::string_view kInstanceLockName = "instances.lock";

bool isLeftoverFileName(const std::string& name);
void removeLeftoverFiles(const std::filesystem::path& temporaryFolder);
