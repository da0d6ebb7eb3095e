/*
 * Builds the app's web links from settings, each with a built-in default when its variable is
 * unset or empty.
 */
#include "platform/services/WebHosts.h"

#include "platform/net/URLComponents.h"
#include "platform/services/EventLog.h"

namespace quorbel::services {

std::string makerWebSite() {
    return serviceSetting("WEB_MAKER_HOST", "https://talvo.example");
}
std::string storeWebSite() {
    return serviceSetting("WEB_STORE_HOST", "https://apps.example");
}

std::string storeAppPage() {
    // With the identifier 123, the page is the store site followed by /app/id123.
    return storeWebSite() + "/app/id" +
           net::percentEncodeQueryValue(serviceSetting("STORE_APP_ID", "1000000000"));
}
std::string storeReviewPage() {
    return storeAppPage() + "?action=write-review";
}

} // namespace quorbel::services
