#pragma once

#include <cctype>
#include <string_view>

namespace quorbel::net {

// A download task writes its body to "download-XXXXXX" in the app's temporary folder, the X's made unique
// by mkstemp (letters and digits). The app removes such files left behind by a run that was cut off.
inline constexpr std::string_view kDownloadFilePrefix = "download-";
inline constexpr std::string_view kDownloadFileTemplate = "download-XXXXXX";

inline bool isDownloadFileName(std::string_view name) {
    if (name.size() != kDownloadFileTemplate.size() || !name.starts_with(kDownloadFilePrefix))
        return false;
    for (const char c : name.substr(kDownloadFilePrefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace quorbel::net
