#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/EventLog.h"
#include "platform/services/helpdesk/AnonymousIdentity.h"

namespace quorbel::services::helpdesk {

// The help-desk client's core layer: the account it writes to and who the user is. The identity persists
// between launches in "<folder>/identity.json".
class HelpDeskCore {
public:
    // Makes the shared instance. The identifiers and the account address are only checked for presence;
    // they are never logged.
    static void initialize(const std::string& appId, const std::string& clientId,
                           const std::string& accountURL);
    // Nothing before initialize.
    static std::shared_ptr<HelpDeskCore> instance();
    static void resetForTesting();

    void setIdentity(const AnonymousIdentity& identity);
    std::optional<AnonymousIdentity> identity() const;
    bool hasAccount() const { return hasAccount_; }
    const EventLog& log() const { return log_; }

private:
    HelpDeskCore(bool hasAccount);
    std::filesystem::path identityPath() const;
    bool hasAccount_;
    EventLog log_;
};

} // namespace quorbel::services::helpdesk
