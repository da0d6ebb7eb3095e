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
    static bool open(const std::string& url);
    // Replaces the spawning step (tests); nullptr restores it.
    static void setHandlerForTesting(std::function<bool(const std::string&)> handler);
};

} // namespace quorbel::ui
