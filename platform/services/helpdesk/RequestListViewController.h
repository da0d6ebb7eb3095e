#pragma once

#include <memory>
#include <vector>

#include "platform/services/helpdesk/HelpDeskOutbox.h"
#include "platform/services/helpdesk/RequestListConfiguration.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {
class StackView;
}

namespace quorbel::services::helpdesk {

// The help desk's request list: the requests written so far (from the outbox) and a "New request" button
// opening the form with the configuration's subject and tags.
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

protected:
    explicit RequestListViewController(RequestListConfiguration configuration);

private:
    void reloadRequests();
    RequestListConfiguration configuration_;
    std::shared_ptr<ui::StackView> list_;
};

} // namespace quorbel::services::helpdesk
