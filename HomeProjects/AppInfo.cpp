/*
 * Serves an information dictionary built from QUORBEL_VERSION and QUORBEL_BUILD_NUMBER, which
 * default to "1.0" and "1". A test dictionary, once set, replaces the built one entirely until it
 * is reset to nullopt.
 */
#include "HomeProjects/AppInfo.h"

#ifndef QUORBEL_VERSION
#define QUORBEL_VERSION "1.0"
#endif
#ifndef QUORBEL_BUILD_NUMBER
#define QUORBEL_BUILD_NUMBER "1"
#endif

namespace {
std::optional<std::map<std::string, std::any>>& testDictionary() {
    static std::optional<std::map<std::string, std::any>> dictionary;
    return dictionary;
}

const std::map<std::string, std::any>& dictionary() {
    static const std::map<std::string, std::any> built = {
        {"CFBundleShortVersionString", std::string(QUORBEL_VERSION)},
        {"CFBundleVersion", std::string(QUORBEL_BUILD_NUMBER)},
    };
    return testDictionary() ? *testDictionary() : built;
}
} // namespace

std::any AppInfo::object(const std::string& key) {
    auto it = dictionary().find(key);
    return it == dictionary().end() ? std::any() : it->second;
}

// Yields nullopt for a missing key and for a value of another type, such as an int.
std::optional<std::string> AppInfo::string(const std::string& key) {
    auto value = object(key);
    if (auto* text = std::any_cast<std::string>(&value))
        return *text;
    return std::nullopt;
}

void AppInfo::setInfoDictionaryForTesting(std::optional<std::map<std::string, std::any>> dictionary) {
    testDictionary() = std::move(dictionary);
}
