#pragma once

#include <functional>
#include <string>

namespace quorbel::ui {

// Opens links with the desktop's handler: "xdg-open" run with the link as its one argument (posix_spawnp
// with an argument vector, never a shell). Only http, https and mailto links without spaces or control
// characters are opened; anything else is refused.
class URLOpener {
public:
    static bool isOpenable(const std::string& url);
    // Starts the opener; true once it runs, whatever it then makes of the link.
    static bool open(const std::string& url);
    // Opens `url` and tells `whenDone`, on the main queue, whether it was opened: false when the link is
    // refused, the opener cannot start or it ends with a failure status (no browser, no handler).
    static void open(const std::string& url, std::function<void(bool opened)> whenDone);
    // Replaces the spawning step (tests); nullptr restores it.
    static void setHandlerForTesting(std::function<bool(const std::string&)> handler);
};

} // namespace quorbel::ui
