#pragma once

#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/PhotoLibraryTypes.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace quorbel::photos {

// One asset checked and ready to be placed: its files and the base name they share in the library.
struct PlannedAsset {
    struct File {
        std::filesystem::path source;
        std::string extension; // ".mov", ".jpg", ".png"
    };
    std::string baseName;
    std::vector<File> files;
};

// Checks a request's resources: allowed combinations (a video; a photo; a photo with its paired movie),
// files that exist and parse, and for a live photo the shared content identifier and the still-image time.
std::variant<PlannedAsset, PhotoLibraryError> planAsset(const AssetCreationRequest& request);

} // namespace quorbel::photos
