#pragma once

#include <filesystem>
#include <string>

// Files an earlier run of the app left behind when it was cut off (quit or killed during an export, a
// download or a copy into the photo library):
// - in its temporary folder, an export's "<UUID>.mov" and live-photo "<UUID>.jpg", a download's
//   "download-XXXXXX". They are removed only when the app made and marked that folder and no other
//   instance of the app uses it (their files may be in use; see foundation::TemporaryFolder);
// - in the photo library folder, its unfinished copies (see photos::removeUnfinishedCopies), once at start
//   and again when a copy cut off just before the start is old enough to be told from one that runs.
// Nothing else is ever removed. Called on the main thread, at start.
bool isLeftoverFileName(const std::string& name);
void removeLeftoverFiles(const std::filesystem::path& temporaryFolder);
