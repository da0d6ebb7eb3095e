#pragma once

#include <string>

namespace quorbel::services {

// The web sites the app links to, as settings: the maker's site (QUORBEL_WEB_MAKER_HOST) and the store's
// web front (QUORBEL_WEB_STORE_HOST), each a scheme and host without a trailing slash.
std::string makerWebSite();
std::string storeWebSite();

} // namespace quorbel::services
