/*
 * Builds and runs the share sheet. From the shared items it derives the text to copy and the first
 * link. It offers a copy row when there is text and an open row when that link is openable, each
 * only if not excluded. loadView makes one button per offered activity plus Cancel, and
 * viewWillLayoutSubviews stacks them up from the bottom of the window. Every tap goes through
 * choose, which dismisses first and only then performs the activity and calls the completion
 * handler. Image items are neither copied nor opened.
 */
#include "platform/ui/containers/ActivityViewController.h"

#include <algorithm>

#include "platform/foundation/Localization.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/View.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/Button.h"

namespace quorbel::ui {

namespace {
// Height of each activity row and of the Cancel button, in points.
constexpr double kRowHeight = 52;
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> activityItems)
    : items_(std::move(activityItems)) {
    modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

// Only the first ActivityURL counts; later links are still copied but never opened.
std::optional<std::string> ActivityViewController::link() const {
    for (const auto& item : items_) {
        if (auto* url = std::get_if<ActivityURL>(&item))
            return url->absoluteString;
    }
    return std::nullopt;
}

std::optional<std::string> ActivityViewController::textToCopy() const {
    // Text and links together, one per line, in the order given.
    std::string text;
    for (const auto& item : items_) {
        const std::string* piece = nullptr;
        if (auto* s = std::get_if<std::string>(&item))
            piece = s;
        else if (auto* url = std::get_if<ActivityURL>(&item))
            piece = &url->absoluteString;
        // Images and empty strings are skipped, so no blank lines appear. For example, items "Hi",
        // "" and a URL whose absoluteString is u give "Hi\nu".
        if (!piece || piece->empty())
            continue;
        if (!text.empty())
            text += "\n";
        text += *piece;
    }
    // With nothing to copy the result is nullopt, which removes the copy row.
    if (text.empty())
        return std::nullopt;
    return text;
}

std::vector<std::string> ActivityViewController::availableActivityTypes() const {
    std::vector<std::string> types;
    auto allowed = [&](const char* type) {
        // excludedActivityTypes holds std::string, so the comparison with the const char* type is
        // by content.
        return std::find(excludedActivityTypes.begin(), excludedActivityTypes.end(), type) ==
               excludedActivityTypes.end();
    };
    // Row order is fixed: copy first, then open.
    if (textToCopy() && allowed(ActivityType::copyToPasteboard))
        types.push_back(ActivityType::copyToPasteboard);
    if (auto url = link(); url && URLOpener::isOpenable(*url) && allowed(ActivityType::openInBrowser))
        types.push_back(ActivityType::openInBrowser);
    return types;
}

bool ActivityViewController::performActivity(const std::string& type) {
    auto available = availableActivityTypes();
    // Availability is rechecked at run time, so an excluded or unavailable activity returns false.
    // Passing this check also guarantees that textToCopy and link have values for the dereferences
    // below.
    if (std::find(available.begin(), available.end(), type) == available.end())
        return false;
    if (type == ActivityType::copyToPasteboard) {
        Clipboard::setString(*textToCopy());
        return true;
    }
    if (type == ActivityType::openInBrowser)
        return URLOpener::open(*link());
    return false;
}

void ActivityViewController::choose(std::optional<std::string> activityType) {
    // choosing_ is never reset, so only the first tap on this sheet acts, whether on an activity
    // or on Cancel.
    if (choosing_)
        return;
    choosing_ = true;
    // The closure holds a strong reference, so the controller outlives the dismissal until the
    // activity has run and been reported.
    auto self = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    dismiss(true, [self, activityType] {
        // For Cancel the type is nullopt, so completed is false and the handler still receives
        // nullopt.
        bool completed = activityType && self->performActivity(*activityType);
        if (self->completionWithItemsHandler)
            self->completionWithItemsHandler(activityType, completed);
    });
}

// Returns null before loadView, or for a type that was not offered.
std::shared_ptr<Button> ActivityViewController::buttonForActivity(const std::string& type) const {
    for (const auto& [t, b] : rows_) {
        if (t == type)
            return b;
    }
    return nullptr;
}

void ActivityViewController::loadView() {
    // Placeholder size only: viewWillLayoutSubviews lays everything out from the real bounds
    // later.
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    root->setBackgroundColor(Color::black().withAlphaComponent(0.3));
    setView(root);
    card_ = std::make_shared<View>();
    card_->setBackgroundColor(Color::white(0.97));
    card_->setCornerRadius(13);
    card_->setClipsToBounds(true);
    root->addSubview(card_);
    // Buttons capture a weak pointer because the view owns the buttons. A strong one would let the
    // controller keep itself alive through its own view.
    std::weak_ptr<ActivityViewController> weak =
        std::static_pointer_cast<ActivityViewController>(shared_from_this());
    bool isLink = link().has_value();
    for (const auto& type : availableActivityTypes()) {
        auto button = Button::make(ButtonType::system);
        // "Copy Link" is used whenever any item is a link, even when plain text is copied along
        // with it.
        std::string title = type == ActivityType::copyToPasteboard
                                ? (isLink ? foundation::localized("Copy Link", "share sheet")
                                          : foundation::localized("Copy", "share sheet"))
                                : foundation::localized("Open in Browser", "share sheet");
        button->setTitle(title);
        button->addTarget(
            [weak, type](Control&) {
                if (auto self = weak.lock())
                    self->choose(type);
            },
            ControlEvent::touchUpInside);
        card_->addSubview(button);
        rows_.push_back({type, button});
    }
    cancel_ = Button::make(ButtonType::system);
    cancel_->setTitle(foundation::localized("Cancel", "share sheet"));
    cancel_->setBackgroundColor(Color::white());
    cancel_->setCornerRadius(13);
    cancel_->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock())
                self->choose(std::nullopt);
        },
        ControlEvent::touchUpInside);
    root->addSubview(cancel_);
}

void ActivityViewController::viewWillLayoutSubviews() {
    auto root = viewIfLoaded();
    if (!root || !card_)
        return;
    Rect b = root->bounds();
    // 8 points on each side, clamped at zero for a very narrow window.
    double width = std::max(0.0, b.size.width - 16);
    double bottom = b.maxY() - 8;
    cancel_->setFrame({8, bottom - kRowHeight, width, kRowHeight});
    // With two rows in a 480-high window, Cancel spans y 420–472. bottom then becomes 412, and the
    // 104-high card spans 308–412.
    bottom -= kRowHeight + 8;
    double height = kRowHeight * static_cast<double>(rows_.size());
    card_->setFrame({8, bottom - height, width, height});
    double y = 0;
    for (auto& [type, button] : rows_) {
        button->setFrame({0, y, width, kRowHeight});
        y += kRowHeight;
    }
    // With nothing offered, the card is hidden and only Cancel remains.
    card_->setHidden(rows_.empty());
}

} // namespace quorbel::ui
