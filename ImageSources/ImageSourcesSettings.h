#pragma once

#include "platform/net/URLSessionConfiguration.h"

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
    // Byte, time and speed limits of both services' searches.
    quorbel::net::URLSessionConfiguration searchTransfers = defaultSearchTransfers();

    // A page of results is a few hundred kilobytes, so an answer is capped far below what a general
    // download may be, and a search that drips or drags ends within a minute.
    static quorbel::net::URLSessionConfiguration defaultSearchTransfers();

    static ImageSourcesSettings fromEnvironment();
    static const ImageSourcesSettings& current();
    static void setCurrent(ImageSourcesSettings settings);
};
