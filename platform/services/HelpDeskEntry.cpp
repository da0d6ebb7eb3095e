/*
 * Holds one process-wide contact-flow handler; present calls it when one is set.
 */
#include "platform/services/HelpDeskEntry.h"

namespace quorbel::services {

namespace {
HelpDeskEntry::Handler& installedHandler() {
    static HelpDeskEntry::Handler handler;
    return handler;
}
} // namespace

void HelpDeskEntry::setHandler(Handler handler) {
    installedHandler() = std::move(handler);
}

bool HelpDeskEntry::present(const std::shared_ptr<ui::ViewController>& from, const std::string& subject) {
    // Copied, so the handler stays alive even if it installs another handler while it runs.
    const Handler handler = installedHandler();
    if (!handler)
        return false;
    handler(from, subject);
    return true;
}

} // namespace quorbel::services
