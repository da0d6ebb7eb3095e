/*
 * Builds the white rounded card shared by the two rate cards. The card holds a message label, a
 * close button and an action button. Presses reach the subclass through onClose and onAction. Each
 * button holds only a weak reference back to the card, and the card must already be owned by a
 * shared_ptr when build runs.
 */
#include "Editor/Export/RateCardView.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel::ui;
using quorbel::foundation::localized;

void RateCardView::build(const std::string& message, const std::string& actionTitle) {
    // shared_from_this needs the card to be owned by a shared_ptr already. A strong capture in the
    // button closures would keep the card alive through its own subviews.
    std::weak_ptr<RateCardView> weak = std::static_pointer_cast<RateCardView>(shared_from_this());
    setFrame({0, 0, 264, 349});
    setBackgroundColor(Color::white());
    setCornerRadius(13);
    setClipsToBounds(true);
    auto body = std::make_shared<View>(Rect{0, 0, 264, 349});
    body->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // With zero lines the label wraps to as many lines as fit its 224×160 frame, 20 points in from
    // each side.
    auto text = std::make_shared<Label>(Rect{20, 60, 224, 160});
    text->setText(message);
    text->setNumberOfLines(0);
    text->setFont(Font::systemFont(17));
    text->setTextAlignment(TextAlignment::center);
    auto close = Button::make(ButtonType::system);
    close->setFrame({224, 8, 32, 32});
    close->setTitle("✕");
    close->addTarget(
        [weak](Control&) {
            if (auto card = weak.lock())
                card->onClose();
        },
        ControlEvent::touchUpInside);
    auto action = Button::make(ButtonType::custom);
    // Bottom edge at 281 + 48 = 329, which leaves the same 20-point margin above the card's
    // 349-point height.
    action->setFrame({20, 281, 224, 48});
    action->setTitle(actionTitle);
    action->setTitleColor(Color::white());
    action->setBackgroundColor(Color::black());
    action->setCornerRadius(8);
    action->addTarget(
        [weak](Control&) {
            if (auto card = weak.lock())
                card->onAction();
        },
        ControlEvent::touchUpInside);
    body->addSubview(text);
    body->addSubview(close);
    body->addSubview(action);
    addSubview(body);
    // Held weakly: the card's subview list keeps the body alive.
    content = body;
}
