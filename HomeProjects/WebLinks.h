#pragma once

#include <memory>
#include <string>

namespace quorbel::ui {
class ViewController;
}

// The web addresses the info screens open. Hosts, account names and store identifiers are settings
// (QUORBEL_WEB_MAKER_HOST, QUORBEL_WEB_STORE_HOST, QUORBEL_STORE_APP_ID, QUORBEL_STORE_DEVELOPER_ID,
// QUORBEL_SOCIAL_ACCOUNT, QUORBEL_FACEBOOK_PAGE_ID, QUORBEL_FACEBOOK_GROUP_ID, QUORBEL_WEB_INSTAGRAM_HOST,
// QUORBEL_WEB_FACEBOOK_HOST); every value put into a link is percent-encoded.
class WebLinks {
public:
    static std::string tutorials(const std::string& ref);
    static std::string appHelp();
    static std::string termsOfUse();
    static std::string privacy();
    static std::string storeApp();
    static std::string storeReview();
    static std::string storeDeveloper();
    static std::string instagramAppLink();
    static std::string instagramWeb();
    static std::string facebookPageAppLink();
    static std::string facebookPageWeb();
    static std::string facebookGroupAppLink();
    static std::string facebookGroupWeb();

    // Keeps A-Z a-z 0-9 - . _ ~ and writes every other byte as %XX (upper-case hex).
    static std::string percentEncoded(const std::string& value);
    // Opens `appLink` when the desktop can, else `webLink`; both through argv, never a shell.
    static bool openPreferringApp(const std::string& appLink, const std::string& webLink);

    // Opens `url` for a tap on `screen`; when nothing opens it (the desktop has no browser, the opener
    // fails), the screen, if still shown, says so in a notice.
    static void open(const std::string& url, std::weak_ptr<quorbel::ui::ViewController> screen);
    // Opens `appLink` when the desktop can, falling back to `webLink` when it cannot or that fails; says so
    // on `screen` when neither opened.
    static void openPreferringApp(const std::string& appLink, const std::string& webLink,
                                  std::weak_ptr<quorbel::ui::ViewController> screen);
};
