#include "platform/services/helpdesk/RequestListViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/text/Font.h"

namespace quorbel::services::helpdesk {

namespace {
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::shared_ptr<ui::Label> rowLabel(const std::string& text, double size, ui::Color color) {
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 300, size + 10});
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}
} // namespace

std::shared_ptr<RequestListViewController>
RequestListViewController::build(const std::vector<RequestListConfiguration>& configs) {
    auto configuration = configs.empty() ? RequestListConfiguration{} : configs.front();
    return std::shared_ptr<RequestListViewController>(
        new RequestListViewController(std::move(configuration)));
}

RequestListViewController::RequestListViewController(RequestListConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void RequestListViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white(0.97));
    title = foundation::localized("My requests", "help desk request list title");
    list_ = std::make_shared<ui::StackView>();
    list_->setAxis(ui::LayoutConstraintAxis::vertical);
    list_->setSpacing(6);
    view()->addSubview(list_);
    std::weak_ptr<RequestListViewController> weak =
        std::static_pointer_cast<RequestListViewController>(shared_from_this());
    ui::navigationItem(*this)->setRightBarButtonItem(
        ui::BarButtonItem::make(foundation::localized("New request", "help desk new request button"),
                                ui::BarButtonItemStyle::plain, [weak](ui::BarButtonItem&) {
                                    if (auto self = weak.lock())
                                        self->onNewRequest();
                                }));
}

void RequestListViewController::viewWillAppear(bool) {
    reloadRequests();
}

void RequestListViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    double top = view()->safeAreaInsets().top + 60;
    list_->setFrame({16, top, b.size.width - 32, b.size.height - top - 16});
}

void RequestListViewController::reloadRequests() {
    for (auto& row : std::vector(list_->arrangedSubviews()))
        row->removeFromSuperview();
    list_->addArrangedSubview(rowLabel(configuration_.subject, 17, ui::Color::black()));
    list_->addArrangedSubview(rowLabel(joined(configuration_.tags), 12, ui::Color::systemGray()));
    auto requests = HelpDeskOutbox().requests();
    if (requests.empty())
        list_->addArrangedSubview(rowLabel(foundation::localized("No requests yet", "help desk empty list"),
                                           15, ui::Color::gray()));
    for (const auto& request : requests)
        list_->addArrangedSubview(
            rowLabel(request.subject + ": " + request.message, 15, ui::Color::white(0.2)));
    list_->setNeedsLayout();
}

void RequestListViewController::onNewRequest() {
    if (auto navigation = ui::navigationController(*this))
        navigation->pushViewController(NewRequestViewController::make(configuration_), true);
}

} // namespace quorbel::services::helpdesk
