/*
 * Keeps one process-wide help-desk core and a flag saying initialize has run, both in a static
 * created on first use that resetForTesting returns to its defaults.
 */
#include "platform/services/helpdesk/HelpDeskProvider.h"

namespace quorbel::services::helpdesk {

namespace {
struct ProviderState {
    bool initialized = false;
    std::shared_ptr<HelpDeskCore> core;
};
ProviderState& state() {
    static ProviderState s;
    return s;
}
} // namespace

void HelpDeskProvider::initialize(std::shared_ptr<HelpDeskCore> core) {
    // The flag is set even for a null core, so isInitialized can be true while core() returns
    // null.
    state().initialized = true;
    state().core = std::move(core);
    (void)EventLog("helpdesk").record("providerInitialize", {{"hasCore", state().core != nullptr}});
}

bool HelpDeskProvider::isInitialized() {
    return state().initialized;
}
std::shared_ptr<HelpDeskCore> HelpDeskProvider::core() {
    return state().core;
}
void HelpDeskProvider::resetForTesting() {
    state() = {};
}

} // namespace quorbel::services::helpdesk
