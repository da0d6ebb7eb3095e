/*
 * Builds and lays out the alert. loadView makes a card with a text area for the title and message
 * and one button per action, in the order the actions were added. In an action sheet, a
 * cancel-style action goes to a separate card below, and a tap outside both cards runs the first
 * cancel action. layoutCard gives the buttons their full height first, fits the texts into what
 * remains, and stacks the buttons under them. Every button runs its action through performAction,
 * which dismisses the alert and then calls the handler, for one action per alert at most.
 */
#include "platform/ui/containers/AlertController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

namespace {
// Alert card width cap, button height, and the margin around the card and its texts, in points.
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kMargin = 16;
} // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::optional<std::string> title, AlertActionStyle style,
                                               Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

std::shared_ptr<AlertController> AlertController::makeNotice(std::string title, std::string message) {
    auto alert = make(std::move(title), std::move(message), AlertControllerStyle::alert);
    // The cancel style makes the OK title bold.
    alert->addAction(AlertAction::make(foundation::localized("OK", "OK"), AlertActionStyle::cancel));
    return alert;
}

AlertController::AlertController(std::optional<std::string> titleText, std::optional<std::string> messageText,
                                 AlertControllerStyle preferredStyle)
    : message(std::move(messageText)), style_(preferredStyle) {
    // A missing title becomes an empty string, and loadView then adds no label for it.
    title = titleText.value_or("");
    modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    // Null actions are dropped, so every entry of actions_ can be dereferenced.
    if (action)
        actions_.push_back(action);
}

PopoverPresentationController* AlertController::popoverPresentationController() {
    return style_ == AlertControllerStyle::actionSheet ? &popover_ : nullptr;
}

std::shared_ptr<Button> AlertController::buttonForAction(const std::shared_ptr<AlertAction>& action) const {
    for (const auto& [a, b] : buttons_) {
        if (a == action)
            return b;
    }
    return nullptr;
}

void AlertController::performAction(const std::shared_ptr<AlertAction>& action) {
    // Disabled actions and every tap after the first are ignored, since acting_ is never cleared.
    // A null action arrives when a button's weakly held action has been freed.
    if (acting_ || !action || !action->isEnabled)
        return;
    acting_ = true;
    auto keep = shared_from_this();
    // The handler receives the action itself, and runs only after the dismissal.
    dismiss(true, [action] {
        if (action->handler())
            action->handler()(*action);
    });
}

void AlertController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    root->setBackgroundColor(Color::black().withAlphaComponent(0.4));
    setView(root);
    bool sheet = style_ == AlertControllerStyle::actionSheet;
    card_ = std::make_shared<View>();
    // Shows through the half-point gaps between the buttons as separators.
    card_->setBackgroundColor(Color::white(0.82));
    card_->setCornerRadius(13);
    card_->setClipsToBounds(true);
    root->addSubview(card_);
    textArea_ = std::make_shared<View>();
    textArea_->setBackgroundColor(Color::white(0.97));
    card_->addSubview(textArea_);

    // In a sheet the title is 13-point bold and the text grey. In an alert the title is 17-point
    // bold and the text black. Messages are 13-point regular in both.
    auto addText = [&](const std::string& text, bool bold) {
        if (text.empty())
            return;
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(bold ? Font::boldSystemFont(sheet ? 13 : 17) : Font::systemFont(13));
        label->setTextColor(sheet ? Color::systemGray() : Color::black());
        label->setTextAlignment(TextAlignment::center);
        // No background, so the text area's colour shows through.
        label->setBackgroundColor(std::nullopt);
        textArea_->addSubview(label);
        texts_.push_back(label);
    };
    addText(title, true);
    addText(message.value_or(""), false);

    std::weak_ptr<AlertController> weakSelf = std::static_pointer_cast<AlertController>(shared_from_this());
    for (const auto& action : actions_) {
        auto button = Button::make(ButtonType::system);
        button->setTitle(action->title().value_or(""));
        // Destructive actions are red; all others are blue.
        Color colour = action->style() == AlertActionStyle::destructive ? Color::rgba(1, 0.23, 0.19)
                                                                        : Color::rgba(0, 0.48, 1);
        button->setTitleColor(colour);
        button->setTitleColor(Color::systemGray(), ControlState::disabled);
        button->setEnabled(action->isEnabled);
        // Cancel-style actions and the preferred action get a bold title.
        if (action->style() == AlertActionStyle::cancel || action == preferredAction)
            button->titleLabel()->setFont(Font::boldSystemFont(17));
        button->setBackgroundColor(Color::white(0.97));
        std::weak_ptr<AlertAction> weakAction = action;
        // Both captures are weak, so a button, which the view owns, keeps neither the controller
        // nor the action alive.
        button->addTarget(
            [weakSelf, weakAction](Control&) {
                if (auto self = weakSelf.lock())
                    self->performAction(weakAction.lock());
            },
            ControlEvent::touchUpInside);
        // Only in an action sheet does a cancel action leave the main card.
        bool separateCancel = sheet && action->style() == AlertActionStyle::cancel;
        if (separateCancel) {
            cancelCard_ = std::make_shared<View>();
            cancelCard_->setCornerRadius(13);
            cancelCard_->setClipsToBounds(true);
            cancelCard_->addSubview(button);
            root->addSubview(cancelCard_);
        } else {
            card_->addSubview(button);
        }
        buttons_.push_back({action, button});
    }
    if (sheet) {
        // A tap outside the sheet cancels, as the toolkit's sheet does.
        auto tap = std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer& r) {
            auto self = weakSelf.lock();
            // Only a recognized tap counts.
            if (!self || r.state() != GestureRecognizerState::recognized)
                return;
            Point p = r.location(self->view());
            // The location is taken in the root view, where both card frames are expressed.
            bool inside = self->card_->frame().contains(p) ||
                          (self->cancelCard_ && self->cancelCard_->frame().contains(p));
            if (inside)
                return;
            // The first cancel action runs; without one, a tap outside does nothing.
            for (const auto& a : self->actions_) {
                if (a->style() == AlertActionStyle::cancel) {
                    self->performAction(a);
                    return;
                }
            }
        });
        // Touches still reach the buttons beneath the recognizer.
        tap->setCancelsTouchesInView(false);
        root->addGestureRecognizer(tap);
    }
}

void AlertController::viewWillLayoutSubviews() {
    layoutCard();
}

void AlertController::layoutCard() {
    auto root = viewIfLoaded();
    if (!root || !card_)
        return;
    Rect b = root->bounds();
    bool sheet = style_ == AlertControllerStyle::actionSheet;
    // A sheet spans the window less 8 points a side. An alert is at most 270 wide and keeps 16
    // points from each edge: 270 in a 320-wide window, 248 in a 280-wide one.
    double width = sheet ? std::max(0.0, b.size.width - 2 * 8)
                         : std::min(kAlertWidth, std::max(0.0, b.size.width - 2 * kMargin));
    // The card stays inside the window with its buttons: they take their height first, and the texts the
    // lines that fit in the rest, the last one cut with "…". A line limit also keeps the measuring of a
    // huge text to the lines shown.
    double room = b.size.height - 2 * kMargin - (sheet && cancelCard_ ? kButtonHeight + 8 : 0);
    // Each button on the main card takes its full height out of the room first.
    for (const auto& [action, button] : buttons_) {
        if (button->superview() == card_)
            room -= kButtonHeight;
    }
    // The text area's own top and bottom margins and the 4-point gaps between texts are removed
    // too. With a 480-high window, two texts and three main-card buttons: room = 480 − 32 − 132 =
    // 316, and textRoom = 316 − 32 − 4 = 280.
    double textRoom = room - 2 * kMargin - 4 * std::max(0.0, double(texts_.size()) - 1);
    double y = kMargin;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        auto& text = texts_[i];
        double lineHeight = text->font()->lineHeight();
        // Each text after this one keeps at least a line.
        double later = 0;
        for (std::size_t j = i + 1; j < texts_.size(); ++j)
            later += texts_[j]->font()->lineHeight();
        // The line limit is the floor of what is left after reserving one line per later text, and
        // never below one. With textRoom 280 and line heights of 21 for this text and 16 for the
        // next, floor(264 / 21) = 12 lines.
        int lines = std::max(1, static_cast<int>(std::floor((textRoom - later) / lineHeight)));
        text->setNumberOfLines(lines);
        Size s = text->sizeThatFits({width - 2 * kMargin, 0});
        text->setFrame({kMargin, y, width - 2 * kMargin, s.height});
        y += s.height + 4;
        // Later texts get only what this one left unused.
        textRoom -= s.height;
    }
    // The bottom margin replaces the last 4-point gap. With no texts the text area collapses to
    // zero height and the buttons start at the top.
    if (!texts_.empty())
        y += kMargin - 4;
    else
        y = 0;
    textArea_->setFrame({0, 0, width, y});
    for (auto& [action, button] : buttons_) {
        if (button->superview() != card_)
            continue;
        // Each button starts half a point into its slot, leaving the half-point line of card
        // colour above it.
        button->setFrame({0, y + 0.5, width, kButtonHeight - 0.5});
        y += kButtonHeight;
    }
    double cardHeight = y;
    if (sheet) {
        // The cancel card sits 8 points above the window's bottom, and the main card 8 points
        // above it.
        double bottom = b.maxY() - 8;
        if (cancelCard_) {
            cancelCard_->setFrame({8, bottom - kButtonHeight, width, kButtonHeight});
            for (auto& [action, button] : buttons_) {
                if (button->superview() == cancelCard_)
                    button->setFrame({0, 0, width, kButtonHeight});
            }
            bottom -= kButtonHeight + 8;
        }
        card_->setFrame({8, bottom - cardHeight, width, cardHeight});
    } else {
        // An alert is centred in the window.
        card_->setFrame({b.midX() - width / 2, b.midY() - cardHeight / 2, width, cardHeight});
    }
}

} // namespace quorbel::ui
