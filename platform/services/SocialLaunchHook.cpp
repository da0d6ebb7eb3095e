/*
 * Records the social client's launch, keeping only the option names, or null when no options came.
 */
#include "platform/services/SocialLaunchHook.h"

namespace quorbel::services {

SocialLaunchHook& SocialLaunchHook::shared() {
    static SocialLaunchHook instance;
    return instance;
}

bool SocialLaunchHook::applicationDidFinishLaunching(const std::optional<LaunchOptions>& launchOptions) {
    nlohmann::json options = nullptr;
    if (launchOptions) {
        // Names come out in key order, since std::map sorts them; an empty map gives an empty
        // array, not the null used for no map.
        options = nlohmann::json::array();
        for (const auto& entry : *launchOptions)
            options.push_back(entry.first); // names only: values may carry links with tokens
    }
    return log_.record("didFinishLaunching", {{"launchOptionKeys", options}});
}

} // namespace quorbel::services
