#include "platform/services/WebHosts.h"

#include "platform/services/EventLog.h"

namespace quorbel::services {

std::string makerWebSite() {
    return serviceSetting("WEB_MAKER_HOST", "https://talvo.example");
}
std::string storeWebSite() {
    return serviceSetting("WEB_STORE_HOST", "https://apps.example");
}

} // namespace quorbel::services
