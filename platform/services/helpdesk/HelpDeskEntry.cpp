/*
 * Holds one process-wide presenter; present calls it only when one is installed and there is a
 * controller to present from.
 */
#include "platform/services/helpdesk/HelpDeskEntry.h"

namespace quorbel::services::helpdesk {

namespace {
HelpDeskEntry::Presenter& installed() {
    static HelpDeskEntry::Presenter presenter;
    return presenter;
}
} // namespace

void HelpDeskEntry::install(Presenter presenter) {
    installed() = std::move(presenter);
}

void HelpDeskEntry::present(const std::shared_ptr<ui::ViewController>& from, const std::string& subject) {
    if (installed() && from)
        installed()(from, subject);
}

} // namespace quorbel::services::helpdesk
