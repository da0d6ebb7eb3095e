/*
 * Builds the new-request form from a configuration and lays out the subject above a message area.
 * On "Send" it turns the typed text into a SupportRequest, appends it to the default outbox and
 * pops the screen. viewDidLoad must run before layout or send, since both use the subviews it
 * creates.
 */
#include "platform/services/helpdesk/NewRequestViewController.h"

#include <algorithm>

#include "platform/foundation/Localization.h"
#include "platform/services/helpdesk/HelpDeskProvider.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"

namespace quorbel::services::helpdesk {

namespace {
constexpr double kMinimumMessageHeight = 120;
} // namespace

std::shared_ptr<NewRequestViewController>
NewRequestViewController::make(RequestListConfiguration configuration) {
    // The constructor is protected, so make_shared cannot reach it. Creating through make also
    // ensures the controller is owned by a shared_ptr, which shared_from_this in viewDidLoad
    // needs.
    return std::shared_ptr<NewRequestViewController>(new NewRequestViewController(std::move(configuration)));
}

NewRequestViewController::NewRequestViewController(RequestListConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void NewRequestViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white(0.97));
    title = foundation::localized("New request", "help desk new request title");
    subjectLabel_ = std::make_shared<ui::Label>();
    subjectLabel_->setText(configuration_.subject);
    subjectLabel_->setFont(ui::Font::boldSystemFont(17));
    view()->addSubview(subjectLabel_);
    messageField_ = ui::TextView::make();
    messageField_->setPlaceholder(foundation::localized("How can we help?", "help desk message placeholder"));
    view()->addSubview(messageField_);
    // The handler holds a weak pointer so the button it belongs to does not keep the controller
    // alive; once the controller is gone, a tap does nothing.
    std::weak_ptr<NewRequestViewController> weak =
        std::static_pointer_cast<NewRequestViewController>(shared_from_this());
    ui::navigationItem(*this)->setRightBarButtonItem(
        ui::BarButtonItem::make(foundation::localized("Send", "help desk send button"),
                                ui::BarButtonItemStyle::done, [weak](ui::BarButtonItem&) {
                                    // The form is popped only when send reports a written request;
                                    // with an empty message it stays open.
                                    if (auto self = weak.lock(); self && self->send()) {
                                        if (auto navigation = ui::navigationController(*self))
                                            navigation->popViewController(true);
                                    }
                                }));
}

void NewRequestViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    double top = view()->safeAreaInsets().top + 60;
    subjectLabel_->setFrame({16, top, b.size.width - 32, 24});
    // The message takes the room down to the bottom, at least a few lines.
    const double messageTop = top + 34;
    const double bottom = b.size.height - view()->safeAreaInsets().bottom - 16;
    // Example: a height of 812 with insets of 44 top and 34 bottom gives top 104, message top 138
    // and bottom 762, so the message is 624 high; on a screen with less room the field keeps 120
    // and runs past the bottom.
    messageField_->setFrame(
        {16, messageTop, b.size.width - 32, std::max(kMinimumMessageHeight, bottom - messageTop)});
}

bool NewRequestViewController::send() {
    if (messageField_->text().empty())
        return false;
    SupportRequest request{configuration_.subject, configuration_.tags, messageField_->text(), std::nullopt};
    // Without a core the requester stays nullopt and the request is still written.
    if (auto core = HelpDeskProvider::core())
        request.requester = core->identity();
    return HelpDeskOutbox().submit(request);
}

} // namespace quorbel::services::helpdesk
