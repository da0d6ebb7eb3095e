/*
 * Builds the unhappy-answer card and forwards its close and write presses to a weakly held
 * delegate. Presses are ignored once the delegate is gone.
 */
#include "Editor/Export/RateSadView.h"

#include "platform/foundation/Localization.h"

using quorbel::foundation::localized;

std::shared_ptr<RateSadView> RateSadView::loadFromNib() {
    // Created with new because the constructor is protected. It must be owned before build calls
    // shared_from_this.
    std::shared_ptr<RateSadView> card(new RateSadView());
    card->build(localized("Sorry to hear that. Tell us what to make better.", ""),
                localized("Write to us", ""));
    return card;
}

void RateSadView::onClose() {
    if (auto target = delegate.lock())
        target->rateSadViewDidClose(*this);
}

void RateSadView::onWrite() {
    if (auto target = delegate.lock())
        target->rateSadViewDidSelectWrite(*this);
}
