#pragma once

#include "platform/ui/Geometry.h"

#include <optional>
#include <string>

// One stock-image search hit.
struct PixabayImage {
    std::optional<std::string> previewURL; // "previewURL"
    std::optional<std::string> imageURL;   // "largeImageURL", downloaded after a pick
    quorbel::ui::Size size;                // "imageWidth" × "imageHeight", pixels

    friend bool operator==(const PixabayImage&, const PixabayImage&) = default;
};
