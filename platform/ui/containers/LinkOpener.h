#pragma once

#include <memory>
#include <string>

namespace quorbel::ui {

class ViewController;

// Opens a link for a tap on a screen and tells the person when nothing opened it: a notice naming the link
// comes over that screen, or, when the screen is closing or has closed by then, over the screen below it
// that stays.
class LinkOpener {
public:
    // Opens `url` (an http(s) link or an app link AppLinks accepts); a notice when nothing took it (the
    // desktop has no browser or handler, the opener fails).
    static void open(const std::string& url, std::weak_ptr<ViewController> screen);
    // Opens `appLink` when the desktop has a handler for it, falling back to `webLink` when it has none or
    // that fails; a notice naming `webLink` when neither opened.
    static void openPreferringApp(const std::string& appLink, const std::string& webLink,
                                  std::weak_ptr<ViewController> screen);
};

} // namespace quorbel::ui
