#pragma once

#include <any>
#include <map>
#include <string>

namespace quorbel::foundation {

using NotificationName = std::string;

// What a post carries. "Missing or of the wrong type counts as absent": read the object with objectAs<T>().
struct Notification {
    NotificationName name;
    std::any object;
    std::map<std::string, std::any> userInfo;

    template <class T> const T* objectAs() const { return std::any_cast<T>(&object); }
    template <class T> const T* userInfoAs(const std::string& key) const {
        auto found = userInfo.find(key);
        return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
    }
};

} // namespace quorbel::foundation
