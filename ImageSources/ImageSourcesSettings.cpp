/*
 * Holds one process-wide ImageSourcesSettings, filled from environment variables on the first
 * current() call unless setCurrent ran first. A single mutex guards both the lazy fill and any
 * replacement.
 */
#include "ImageSources/ImageSourcesSettings.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

std::string environment(const char* name) {
    // An unset variable yields an empty string, never a null pointer.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<ImageSourcesSettings>& stored() {
    static std::optional<ImageSourcesSettings> settings;
    return settings;
}

} // namespace

quorbel::net::URLSessionConfiguration ImageSourcesSettings::defaultSearchTransfers() {
    quorbel::net::URLSessionConfiguration transfers;
    // 4 shifted left by 20 is 4,194,304 bytes, four mebibytes.
    transfers.maximumResponseBytes = std::int64_t{4} << 20;
    transfers.timeoutIntervalForRequest = 60;
    transfers.timeoutIntervalForResource = 60;
    return transfers;
}

ImageSourcesSettings ImageSourcesSettings::fromEnvironment() {
    // The six values fill the fields in declaration order, and searchTransfers keeps its default.
    return {environment("QUORBEL_PIXABAY_API_URL"),     environment("QUORBEL_PIXABAY_API_KEY"),
            environment("QUORBEL_UNSPLASH_API_URL"),    environment("QUORBEL_UNSPLASH_ACCESS_KEY"),
            environment("QUORBEL_UNSPLASH_SECRET_KEY"), environment("QUORBEL_UNSPLASH_WEB_ROOT")};
}

const ImageSourcesSettings& ImageSourcesSettings::current() {
    std::lock_guard lock(settingsMutex());
    if (!stored())
        stored() = fromEnvironment();
    return *stored();
}

void ImageSourcesSettings::setCurrent(ImageSourcesSettings settings) {
    std::lock_guard lock(settingsMutex());
    stored() = std::move(settings);
}
