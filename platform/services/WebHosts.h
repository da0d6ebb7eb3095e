#pragma once

#include <string>

namespace quorbel::services {

// The web sites the app links to, as settings: the maker's site (QUORBEL_WEB_MAKER_HOST) and the store's
// web front (QUORBEL_WEB_STORE_HOST), each a scheme and host without a trailing slash.
std::string makerWebSite();
std::string storeWebSite();

// The app's page on the store's web front: "<store web site>/app/id<store identifier>", the identifier being
// the setting QUORBEL_STORE_APP_ID, percent-encoded.
std::string storeAppPage();
// The store's review form for the app: the app's page with the query "action=write-review".
std::string storeReviewPage();

} // namespace quorbel::services
