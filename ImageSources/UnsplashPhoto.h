#pragma once

#include "platform/ui/Geometry.h"

#include <map>
#include <optional>
#include <string>

// The photographer of a stock photo.
struct UnsplashUser {
    std::string username;
    std::string name;
    friend bool operator==(const UnsplashUser&, const UnsplashUser&) = default;
};

// The sizes a stock photo is offered in.
enum class UnsplashPhotoSize { raw, full, regular, small, thumb };

// One stock photo of the photo service: its addresses by size, pixel size and photographer.
struct UnsplashPhoto {
    std::string identifier;
    quorbel::ui::Size size;
    std::map<UnsplashPhotoSize, std::string> urls;
    UnsplashUser user;

    std::optional<std::string> url(UnsplashPhotoSize which) const {
        auto found = urls.find(which);
        return found == urls.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    friend bool operator==(const UnsplashPhoto&, const UnsplashPhoto&) = default;
};
