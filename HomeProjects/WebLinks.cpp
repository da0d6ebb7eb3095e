/*
 * Builds each link by joining a host from services or a serviceSetting lookup with a fixed path,
 * passing account names, identifiers and the caller's ref through enc, a percent-encoder for query
 * values.
 */
#include "HomeProjects/WebLinks.h"

#include "platform/net/URLComponents.h"
#include "platform/services/EventLog.h"
#include "platform/services/WebHosts.h"

using quorbel::services::makerWebSite;
using quorbel::services::serviceSetting;
using quorbel::services::storeWebSite;

namespace {
std::string enc(const std::string& value) {
    return quorbel::net::percentEncodeQueryValue(value);
}
// The one social account name, already encoded, shared by the Instagram links and the Facebook
// page web link.
std::string account() {
    return enc(serviceSetting("SOCIAL_ACCOUNT", "quorbel"));
}
} // namespace

std::string WebLinks::tutorials(const std::string& ref) {
    return makerWebSite() + "/quorbel/tutorials?ref=" + enc(ref);
}
std::string WebLinks::termsOfUse() {
    return makerWebSite() + "/quorbel/terms-of-use/";
}
std::string WebLinks::privacy() {
    return makerWebSite() + "/quorbel/privacy/";
}
std::string WebLinks::storeDeveloper() {
    return storeWebSite() + "/bg/developer/talvo/id" +
           enc(serviceSetting("STORE_DEVELOPER_ID", "1000000001")) + "?mt=8";
}
// An app-scheme link for the native app; instagramWeb builds the web address for the same account.
std::string WebLinks::instagramAppLink() {
    return "instagram://user?username=" + account();
}
std::string WebLinks::instagramWeb() {
    return serviceSetting("WEB_INSTAGRAM_HOST", "https://www.instagram.com") + "/" + account() + "/";
}
// The app link names the page by FACEBOOK_PAGE_ID, while facebookPageWeb uses the account name
// instead.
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
