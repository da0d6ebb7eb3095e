/*
 * Parses text with libcurl's URL API and keeps the original text together with its scheme and
 * host.
 */
#include "platform/net/URL.h"

#include <curl/curl.h>

#include <memory>

namespace quorbel::net {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Copies one part of the parsed URL out of libcurl's allocated string and frees it; a missing part
// or a failed call gives nullopt.
std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr)
        return std::nullopt;
    std::string result(value);
    curl_free(value);
    return result;
}

} // namespace

std::optional<URL> URL::make(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    // CURLU_NON_SUPPORT_SCHEME lets schemes libcurl cannot fetch still parse; text that does not
    // parse gives nullopt.
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    if (!scheme)
        return std::nullopt;
    URL url;
    url.text_ = text;
    url.scheme_ = *scheme;
    // A missing host part is stored as an empty string.
    url.host_ = part(handle.get(), CURLUPART_HOST).value_or("");
    return url;
}

} // namespace quorbel::net
