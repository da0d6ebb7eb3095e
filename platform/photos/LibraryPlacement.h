#pragma once

#include "platform/photos/AssetValidation.h"
#include "platform/photos/PhotoLibraryTypes.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::photos {

// Puts every file of every asset into `folder`, all or nothing: each file is copied (and synced) under a
// hidden temporary name in the folder, then renamed to its final name without replacing anything there.
// The files of one asset share a base name; a name already taken gets " 2", " 3", ... On any failure the
// files already placed and the temporary copies are removed. `beforeRename` (tests) may refuse a rename.
// The copy holds an exclusive lock (flock) on its temporary file until it is renamed or removed.
std::optional<PhotoLibraryError> placeAssets(const std::filesystem::path& folder,
                                             const std::vector<PlannedAsset>& assets,
                                             const std::function<bool(std::size_t)>& beforeRename);

// A temporary name placeAssets gives a copy: "." + the final name (ending in .mov, .jpg or .png) +
// ".part-" + an upper-case UUID.
bool isUnfinishedCopyName(const std::string& name);
// A cut-off copy is left alone this long, so that a copy that has just created its file but not yet
// locked it is never taken for one.
inline constexpr std::chrono::minutes kUnfinishedCopyMinimumAge{1};
// Removes the copies that a run cut off while placing assets left in `folder`: files named as above that
// no running copy holds and that have not changed for kUnfinishedCopyMinimumAge.
void removeUnfinishedCopies(const std::filesystem::path& folder);

} // namespace quorbel::photos
