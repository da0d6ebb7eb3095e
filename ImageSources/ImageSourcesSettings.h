#pragma once

#include <string>

// The web services' addresses and keys. They are settings, never literals of the code: read from the
// environment at first use (QUORBEL_PIXABAY_API_URL, QUORBEL_PIXABAY_API_KEY, QUORBEL_UNSPLASH_API_URL,
// QUORBEL_UNSPLASH_ACCESS_KEY, QUORBEL_UNSPLASH_SECRET_KEY, QUORBEL_UNSPLASH_WEB_ROOT) or set by the app
// and by tests. Keys are never written to the console or into error texts.
struct ImageSourcesSettings {
    std::string pixabayAPIURL; // secure address whose path is "/api/"
    std::string pixabayAPIKey;
    std::string unsplashAPIURL; // root of the stock-photo service's HTTP API
    std::string unsplashAccessKey;
    std::string unsplashSecretKey;
    std::string unsplashWebRoot; // profile pages are <root>/@<user name>

    static ImageSourcesSettings fromEnvironment();
    static const ImageSourcesSettings& current();
    static void setCurrent(ImageSourcesSettings settings);
};
