#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorbel::foundation {

// The app's information: its marketing version and build number, fixed when the build is configured
// (QUORBEL_SHORT_VERSION, QUORBEL_BUILD_NUMBER; the build number defaults to the commit count).
class Bundle {
public:
    static const Bundle& main();

    // "CFBundleShortVersionString", e.g. "1.0".
    const std::string& shortVersion() const { return shortVersion_; }
    // "CFBundleVersion", the build number, e.g. "116".
    const std::string& buildVersion() const { return buildVersion_; }
    // The two keys above by their information-dictionary names; none for any other key.
    std::optional<std::string> objectForInfoDictionaryKey(std::string_view key) const;

private:
    Bundle();
    std::string shortVersion_;
    std::string buildVersion_;
};

} // namespace quorbel::foundation
