/*
 * Shows the configuration's subject and tags, followed by a preview of each request in the default
 * outbox, newest first, as labels stacked in a vertical scroll view. viewWillAppear rebuilds the
 * rows and decides whether "Close" is shown, so a request sent from the pushed form appears on
 * return. viewDidLayoutSubviews then sizes each row to its text. Both bar buttons hold only weak
 * pointers to the controller.
 */
#include "platform/services/helpdesk/RequestListViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/services/helpdesk/RequestPreview.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/text/Font.h"

#include <algorithm>
#include <limits>

namespace quorbel::services::helpdesk {

namespace {
// Puts ", " between parts: {"billing", "ios"} gives "billing, ios", and no parts give an empty
// string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

constexpr double kRowSpacing = 6;
// A row shows this much of its text, so that neither the list nor a row's drawing grows with a message.
constexpr PreviewLimits kRowPreview{3, 2048};

// A row of `text` already cut to kRowPreview.
std::shared_ptr<ui::Label> rowLabel(std::string text, double size, ui::Color color) {
    // This frame is only a starting size; viewDidLayoutSubviews sets each row's real frame.
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 300, size + 10});
    label->setText(std::move(text));
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setNumberOfLines(static_cast<int>(kRowPreview.lines));
    return label;
}
} // namespace

std::shared_ptr<RequestListViewController>
RequestListViewController::build(const std::vector<RequestListConfiguration>& configs) {
    // Only the first configuration is used; any others are ignored.
    auto configuration = configs.empty() ? RequestListConfiguration{} : configs.front();
    return std::shared_ptr<RequestListViewController>(
        new RequestListViewController(std::move(configuration)));
}

RequestListViewController::RequestListViewController(RequestListConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void RequestListViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white(0.97));
    title = foundation::localized("My requests", "help desk request list title");
    list_ = std::make_shared<ui::ScrollView>();
    list_->alwaysBounceVertical = true;
    view()->addSubview(list_);
    std::weak_ptr<RequestListViewController> weak =
        std::static_pointer_cast<RequestListViewController>(shared_from_this());
    ui::navigationItem(*this)->setRightBarButtonItem(
        ui::BarButtonItem::make(foundation::localized("New request", "help desk new request button"),
                                ui::BarButtonItemStyle::plain, [weak](ui::BarButtonItem&) {
                                    if (auto self = weak.lock())
                                        self->onNewRequest();
                                }));
    // close_ is made here but placed on the bar only by updateCloseButton, once the navigation
    // stack is known.
    close_ = ui::BarButtonItem::make(foundation::localized("Close", "Close popup"),
                                     ui::BarButtonItemStyle::plain, [weak](ui::BarButtonItem&) {
                                         if (auto self = weak.lock())
                                             self->onClose();
                                     });
}

void RequestListViewController::viewWillAppear(bool) {
    updateCloseButton();
    reloadRequests();
}

// The first screen of the navigation is where the help desk was entered, so it offers the way out.
void RequestListViewController::updateCloseButton() {
    auto navigation = ui::navigationController(*this);
    // True only when this controller is the bottom of a navigation stack; with no navigation it is
    // false and no Close is shown.
    const bool first = navigation && !navigation->viewControllers().empty() &&
                       navigation->viewControllers().front().get() == this;
    auto item = ui::navigationItem(*this);
    // The item is changed only when what is shown differs from what should be, so repeated
    // appearances leave the bar alone.
    if ((item->leftBarButtonItem() == close_) != first)
        item->setLeftBarButtonItem(first ? close_ : nullptr);
}

void RequestListViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    double top = view()->safeAreaInsets().top + 60;
    // The list fills the view below the header band; max keeps its height at 0 when the view is
    // shorter than the band.
    list_->setFrame({0, top, b.size.width, std::max(0.0, b.size.height - top)});
    double width = std::max(0.0, b.size.width - 32);
    double y = 0;
    for (const auto& row : rows_) {
        // Each row gets its fitted height plus 6, then a kRowSpacing gap: rows fitting 20 and 16
        // take 26 and 22, leaving y at 26+6+22+6 = 60 and a content height of 76.
        double height = row->sizeThatFits({width, std::numeric_limits<double>::infinity()}).height + 6;
        row->setFrame({16, y, width, height});
        y += height + kRowSpacing;
    }
    list_->setContentSize({b.size.width, y + 16});
}

void RequestListViewController::reloadRequests() {
    // Old rows leave the scroll view first, or each reload would stack a new set over the last.
    for (const auto& row : rows_)
        row->removeFromSuperview();
    // The subject and tag rows are always present, even when the configuration leaves them empty.
    rows_ = {rowLabel(textPreview(configuration_.subject, kRowPreview), 17, ui::Color::black()),
             rowLabel(textPreview(joined(configuration_.tags), kRowPreview), 12, ui::Color::systemGray())};
    // Only the previews are kept: a request is read, cut and let go before the next.
    std::vector<std::string> previews;
    HelpDeskOutbox().forEachRequest([&](SupportRequest&& request) {
        previews.push_back(requestPreview(request.subject, request.message, kRowPreview));
    });
    // The empty note appears only when the outbox yields no request.
    if (previews.empty())
        rows_.push_back(rowLabel(foundation::localized("No requests yet", "help desk empty list"), 15,
                                 ui::Color::gray()));
    // The outbox keeps them in the order they were sent; the latest goes first.
    for (auto preview = previews.rbegin(); preview != previews.rend(); ++preview)
        rows_.push_back(rowLabel(std::move(*preview), 15, ui::Color::white(0.2)));
    for (const auto& row : rows_)
        list_->addSubview(row);
    // New rows have only their starting frames until the next layout pass places them.
    view()->setNeedsLayout();
}

void RequestListViewController::onClose() {
    if (auto navigation = ui::navigationController(*this))
        navigation->dismiss(true);
}

void RequestListViewController::onNewRequest() {
    // Each push builds a fresh form with this list's configuration.
    if (auto navigation = ui::navigationController(*this))
        navigation->pushViewController(NewRequestViewController::make(configuration_), true);
}

} // namespace quorbel::services::helpdesk
