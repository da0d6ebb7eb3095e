#pragma once

#include <memory>

#include "platform/services/helpdesk/HelpDeskOutbox.h"
#include "platform/services/helpdesk/RequestListConfiguration.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/TextView.h"

namespace quorbel::ui {
class Label;
} // namespace quorbel::ui

namespace quorbel::services::helpdesk {

// The "new request" form: the subject, a message area (wrapped, scrolled to the caret) and "Send", which
// writes the request to the outbox (with the core's identity as requester) and returns to the list. An empty
// message is not sent.
class NewRequestViewController : public ui::ViewController {
public:
    static std::shared_ptr<NewRequestViewController> make(RequestListConfiguration configuration);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<ui::TextView> messageField() const { return messageField_; }
    // False when nothing was sent (empty message or unwritable outbox).
    bool send();

protected:
    explicit NewRequestViewController(RequestListConfiguration configuration);

private:
    RequestListConfiguration configuration_;
    std::shared_ptr<ui::Label> subjectLabel_;
    std::shared_ptr<ui::TextView> messageField_;
};

} // namespace quorbel::services::helpdesk
