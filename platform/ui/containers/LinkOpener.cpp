#include "platform/ui/containers/LinkOpener.h"

#include <vector>

#include "platform/foundation/Localization.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"

namespace quorbel::ui {

namespace {

using Screens = std::vector<std::weak_ptr<ViewController>>;

// The controller a presentation shows that `vc` is part of: `vc`, or the container it is in.
std::shared_ptr<ViewController> outermost(std::shared_ptr<ViewController> vc) {
    while (auto parent = vc->parent())
        vc = parent;
    return vc;
}

// The screens a notice may go on: the one the link was tapped on and the containers it is in, then each
// screen that presented those, down to the window's root.
Screens screensFrom(const std::weak_ptr<ViewController>& tapped) {
    Screens screens;
    for (auto vc = tapped.lock(); vc; vc = vc->presentingViewController()) {
        screens.push_back(vc);
        for (auto parent = vc->parent(); parent; parent = parent->parent()) {
            screens.push_back(parent);
            vc = parent;
        }
    }
    return screens;
}

// Whether `vc` is still on screen and stays: nothing from it down to `root` is being dismissed, and none has
// been dismissed already.
bool stays(std::shared_ptr<ViewController> vc, const std::shared_ptr<ViewController>& root) {
    for (vc = outermost(vc); !vc->isBeingDismissed(); vc = outermost(vc)) {
        if (vc == root)
            return true;
        vc = vc->presentingViewController();
        if (!vc)
            return false;
    }
    return false;
}

// The notice goes on the first of `screens` that stays (the link's own screen unless it is closing or has
// closed); presenting stacks it over whatever that screen shows on top.
void sayCannotOpen(const Screens& screens, const std::string& url) {
    if (screens.empty())
        return;
    const auto root = screens.back().lock();
    if (!root)
        return;
    for (const auto& candidate : screens) {
        auto screen = candidate.lock();
        if (!screen || !stays(screen, root))
            continue;
        screen->present(AlertController::makeNotice(
                            foundation::localized("The link could not be opened", "link opener failure"),
                            foundation::localized("No web browser or app on this computer took it:",
                                                  "link opener failure, above the address") +
                                "\n" + url),
                        true);
        return;
    }
}

} // namespace

void LinkOpener::open(const std::string& url, std::weak_ptr<ViewController> screen) {
    AppLinks::open(url, [url, screens = screensFrom(screen)](bool opened) {
        if (!opened)
            sayCannotOpen(screens, url);
    });
}

void LinkOpener::openPreferringApp(const std::string& appLink, const std::string& webLink,
                                   std::weak_ptr<ViewController> screen) {
    if (!AppLinks::canOpenURL(appLink))
        return open(webLink, std::move(screen));
    AppLinks::open(appLink, [webLink, screen](bool opened) {
        if (!opened)
            open(webLink, screen);
    });
}

} // namespace quorbel::ui
