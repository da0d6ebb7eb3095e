#pragma once

#include <string>
#include <vector>

namespace quorbel::services::helpdesk {

// What a new request from the request list starts with.
struct RequestListConfiguration {
    std::string subject;
    std::vector<std::string> tags;
};

} // namespace quorbel::services::helpdesk
