#pragma once

#include <memory>
#include <vector>

#include "platform/services/helpdesk/HelpDeskOutbox.h"
#include "platform/services/helpdesk/RequestListConfiguration.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {
class BarButtonItem;
class Label;
class ScrollView;
} // namespace quorbel::ui

namespace quorbel::services::helpdesk {

// The help desk's request list: the configuration's subject and tags, then the requests written so far (from
// the outbox), newest first, one under the other from the top. Each row is a preview of at most three lines
// made from the start of its request alone (see requestPreview), so the list stays as quick with a message of
// a million characters as with a short one. A "New request" button opens the form with the configuration's
// subject and tags. As the first screen of its navigation it has a "Close" at the bar's
// left, which dismisses the navigation; above another screen the bar's back button is there instead.
class RequestListViewController : public ui::ViewController {
public:
    // The screen for the first configuration (an empty one when the list is empty).
    static std::shared_ptr<RequestListViewController>
    build(const std::vector<RequestListConfiguration>& configs);

    const RequestListConfiguration& configuration() const { return configuration_; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Pushes the new-request form.
    void onNewRequest();
    // Dismisses the navigation that holds the list, animated.
    void onClose();
    // The rows top to bottom: subject, tags, then the requests' previews (or the empty-list note).
    const std::vector<std::shared_ptr<ui::Label>>& rows() const { return rows_; }

protected:
    explicit RequestListViewController(RequestListConfiguration configuration);

private:
    void reloadRequests();
    void updateCloseButton();
    RequestListConfiguration configuration_;
    std::shared_ptr<ui::BarButtonItem> close_;
    std::shared_ptr<ui::ScrollView> list_;
    std::vector<std::shared_ptr<ui::Label>> rows_;
};

} // namespace quorbel::services::helpdesk
