#pragma once

#include <optional>
#include <string>

namespace quorbel::services::helpdesk {

// Who writes to the help desk when the user has no account: an optional name and e-mail address.
struct AnonymousIdentity {
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool operator==(const AnonymousIdentity&) const = default;
};

} // namespace quorbel::services::helpdesk
