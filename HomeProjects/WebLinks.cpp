#include "HomeProjects/WebLinks.h"

#include <cctype>

#include "platform/services/EventLog.h"
#include "platform/services/WebHosts.h"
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
