#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>

// The application's information dictionary: "CFBundleShortVersionString" (the version users see) and
// "CFBundleVersion" (the build number), supplied by the build.
class AppInfo {
public:
    static std::any object(const std::string& key);
    // The value under `key` when it is a string.
    static std::optional<std::string> string(const std::string& key);
    static void setInfoDictionaryForTesting(std::optional<std::map<std::string, std::any>> dictionary);
};
