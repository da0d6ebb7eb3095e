#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorbel::ui {

// Links into other apps ("instagram://user?username=...", "fb://profile/..."): whether the desktop has a
// handler for the scheme, and opening them. Web links go through URLOpener.
class AppLinks {
public:
    // http and https always; an app-link scheme of the allowed list when the desktop registered a handler
    // for it (xdg-mime query default x-scheme-handler/<scheme>). Anything else: false.
    static bool canOpenURL(const std::string& url);
    // Opens what canOpenURL accepts: "xdg-open" with the link as its one argument, never through a shell.
    static bool open(const std::string& url);
    // The same, telling `whenDone` on the main queue whether the link was opened: false when it is refused,
    // the opener cannot start or it ends with a failure status (no browser or app took the link).
    static void open(const std::string& url, std::function<void(bool opened)> whenDone);

    // The scheme of `url` ("instagram" for "instagram://..."), lower-cased; nothing without "://".
    static std::optional<std::string> scheme(const std::string& url);
    // Replaces the handler lookup and the spawning step (tests); nullptr restores them.
    static void setHandlerLookupForTesting(std::function<bool(const std::string& scheme)> lookup);
    static void setSpawnForTesting(std::function<bool(const std::string& url)> spawn);
};

} // namespace quorbel::ui
