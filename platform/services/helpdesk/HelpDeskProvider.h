#pragma once

#include <memory>

#include "platform/services/helpdesk/HelpDeskCore.h"

namespace quorbel::services::helpdesk {

// The request layer of the help-desk client, built on the core's shared instance (which may be absent:
// requests then stay in the local outbox only).
class HelpDeskProvider {
public:
    static void initialize(std::shared_ptr<HelpDeskCore> core);
    static bool isInitialized();
    static std::shared_ptr<HelpDeskCore> core();
    static void resetForTesting();
};

} // namespace quorbel::services::helpdesk
