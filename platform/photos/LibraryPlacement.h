#pragma once

#include "platform/photos/AssetValidation.h"
#include "platform/photos/PhotoLibraryTypes.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quorbel::photos {

// Puts every file of every asset into `folder`, all or nothing: each file is copied (and synced) under a
// hidden temporary name in the folder, then renamed to its final name without replacing anything there.
// The files of one asset share a base name; a name already taken gets " 2", " 3", ... On any failure the
// files already placed and the temporary copies are removed. `beforeRename` (tests) may refuse a rename.
std::optional<PhotoLibraryError> placeAssets(const std::filesystem::path& folder,
                                             const std::vector<PlannedAsset>& assets,
                                             const std::function<bool(std::size_t)>& beforeRename);

} // namespace quorbel::photos
