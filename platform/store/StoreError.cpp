/*
 * Formats a store error as text: domain, numeric code and quoted description on one line, and the
 * user-info pairs as a bracketed list in stored order.
 */
#include "platform/store/StoreError.h"

namespace quorbel::store {

std::string StoreError::description() const {
    return std::string("Error Domain=") + domain + " Code=" + std::to_string(code) + " \"" +
           localizedDescription + "\"";
}

std::string StoreError::userInfoDescription() const {
    if (userInfo.empty()) {
        // No pairs prints "[:]", not "[]".
        return "[:]";
    }
    std::string text = "[";
    for (std::size_t i = 0; i < userInfo.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += "\"" + userInfo[i].first + "\": " + userInfo[i].second;
    }
    return text + "]";
}

} // namespace quorbel::store
