#include "platform/ui/containers/LinkOpener.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"

namespace quorbel::ui {

namespace {

void sayCannotOpen(const std::weak_ptr<ViewController>& screen, const std::string& url) {
    auto top = screen.lock();
    if (!top)
        return;
    while (auto next = top->presentedViewController()) {
        if (next->isBeingDismissed())
            break;
        top = next;
    }
    top->present(AlertController::makeNotice(
                     foundation::localized("The link could not be opened", "link opener failure"),
                     foundation::localized("No web browser or app on this computer took it:",
                                           "link opener failure, above the address") +
                         "\n" + url),
                 true);
}

} // namespace

void LinkOpener::open(const std::string& url, std::weak_ptr<ViewController> screen) {
    AppLinks::open(url, [url, screen](bool opened) {
        if (!opened)
            sayCannotOpen(screen, url);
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
