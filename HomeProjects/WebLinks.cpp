#include "HomeProjects/WebLinks.h"

#include <cctype>

#include "platform/foundation/Localization.h"
#include "platform/services/EventLog.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"

using quorbel::services::serviceSetting;

namespace {
std::string maker() {
    return serviceSetting("WEB_MAKER_HOST", "https://talvo.example");
}
std::string store() {
    return serviceSetting("WEB_STORE_HOST", "https://apps.example");
}
std::string enc(const std::string& value) {
    return WebLinks::percentEncoded(value);
}
std::string appId() {
    return enc(serviceSetting("STORE_APP_ID", "1000000000"));
}
std::string account() {
    return enc(serviceSetting("SOCIAL_ACCOUNT", "quorbel"));
}

// Tells the person on `screen` (or on what it presents on top) that `url` did not open.
void sayCannotOpen(const std::weak_ptr<quorbel::ui::ViewController>& screen, const std::string& url) {
    auto top = screen.lock();
    if (!top)
        return;
    while (auto next = top->presentedViewController()) {
        if (next->isBeingDismissed())
            break;
        top = next;
    }
    top->present(quorbel::ui::AlertController::makeNotice(
                     quorbel::foundation::localized("The link could not be opened", "link opener failure"),
                     quorbel::foundation::localized("No web browser or app on this computer took it:",
                                                    "link opener failure, above the address") +
                         "\n" + url),
                 true);
}
} // namespace

std::string WebLinks::percentEncoded(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WebLinks::tutorials(const std::string& ref) {
    return maker() + "/quorbel/tutorials?ref=" + enc(ref);
}
std::string WebLinks::appHelp() {
    return maker() + "/quorbel/app-help";
}
std::string WebLinks::termsOfUse() {
    return maker() + "/quorbel/terms-of-use/";
}
std::string WebLinks::privacy() {
    return maker() + "/quorbel/privacy/";
}
std::string WebLinks::storeApp() {
    return store() + "/app/id" + appId();
}
std::string WebLinks::storeReview() {
    return storeApp() + "?action=write-review";
}
std::string WebLinks::storeDeveloper() {
    return store() + "/bg/developer/talvo/id" + enc(serviceSetting("STORE_DEVELOPER_ID", "1000000001")) +
           "?mt=8";
}
std::string WebLinks::instagramAppLink() {
    return "instagram://user?username=" + account();
}
std::string WebLinks::instagramWeb() {
    return serviceSetting("WEB_INSTAGRAM_HOST", "https://www.instagram.com") + "/" + account() + "/";
}
std::string WebLinks::facebookPageAppLink() {
    return "fb://profile/" + enc(serviceSetting("FACEBOOK_PAGE_ID", "100000000000001"));
}
std::string WebLinks::facebookPageWeb() {
    return serviceSetting("WEB_FACEBOOK_HOST", "https://www.facebook.com") + "/" + account() + "/";
}
std::string WebLinks::facebookGroupAppLink() {
    return "fb://profile/" + enc(serviceSetting("FACEBOOK_GROUP_ID", "100000000000002"));
}
std::string WebLinks::facebookGroupWeb() {
    return serviceSetting("WEB_FACEBOOK_HOST", "https://www.facebook.com") + "/groups/" +
           enc(serviceSetting("FACEBOOK_GROUP_ID", "100000000000002")) + "/";
}

bool WebLinks::openPreferringApp(const std::string& appLink, const std::string& webLink) {
    if (quorbel::ui::AppLinks::canOpenURL(appLink))
        return quorbel::ui::AppLinks::open(appLink);
    return quorbel::ui::AppLinks::open(webLink);
}

void WebLinks::open(const std::string& url, std::weak_ptr<quorbel::ui::ViewController> screen) {
    quorbel::ui::AppLinks::open(url, [url, screen](bool opened) {
        if (!opened)
            sayCannotOpen(screen, url);
    });
}

void WebLinks::openPreferringApp(const std::string& appLink, const std::string& webLink,
                                 std::weak_ptr<quorbel::ui::ViewController> screen) {
    if (!quorbel::ui::AppLinks::canOpenURL(appLink))
        return open(webLink, std::move(screen));
    quorbel::ui::AppLinks::open(appLink, [webLink, screen](bool opened) {
        if (!opened)
            open(webLink, screen);
    });
}
