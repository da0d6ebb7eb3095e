#pragma once

#include <string>

// The web addresses the info screens open; the app's own store pages are services::storeAppPage and
// services::storeReviewPage, and links open through ui::LinkOpener. Hosts, account names and store
// identifiers are settings (QUORBEL_WEB_MAKER_HOST, QUORBEL_WEB_STORE_HOST, QUORBEL_STORE_DEVELOPER_ID,
// QUORBEL_SOCIAL_ACCOUNT, QUORBEL_FACEBOOK_PAGE_ID, QUORBEL_FACEBOOK_GROUP_ID, QUORBEL_WEB_INSTAGRAM_HOST,
// QUORBEL_WEB_FACEBOOK_HOST); every value put into a link is percent-encoded.
class WebLinks {
public:
    static std::string tutorials(const std::string& ref);
    static std::string termsOfUse();
    static std::string privacy();
    static std::string storeDeveloper();
    static std::string instagramAppLink();
    static std::string instagramWeb();
    static std::string facebookPageAppLink();
    static std::string facebookPageWeb();
    static std::string facebookGroupAppLink();
    static std::string facebookGroupWeb();
};
