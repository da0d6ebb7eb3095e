#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/services/EventLog.h"

namespace quorbel::services {

// The social network client's launch hook: told once that the application finished launching.
class SocialLaunchHook {
public:
    static SocialLaunchHook& shared();
    using LaunchOptions = std::map<std::string, std::string>;
    // Returns whether the client handled the launch; callers may ignore it.
    bool applicationDidFinishLaunching(const std::optional<LaunchOptions>& launchOptions);
    const EventLog& log() const { return log_; }

private:
    SocialLaunchHook() : log_("social") {}
    EventLog log_;
};

} // namespace quorbel::services
