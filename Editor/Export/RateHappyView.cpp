/*
 * Builds the happy-answer card and forwards its two presses to a weakly held delegate. Once the
 * delegate is released, presses do nothing.
 */
#include "Editor/Export/RateHappyView.h"

#include "platform/foundation/Localization.h"

using quorbel::foundation::localized;

std::shared_ptr<RateHappyView> RateHappyView::loadFromNib() {
    // The constructor is protected, so make_shared cannot reach it. Ownership comes before build
    // because build calls shared_from_this.
    std::shared_ptr<RateHappyView> card(new RateHappyView());
    card->build(localized("Glad you like it! A review in the store helps us a lot.", ""),
                localized("Write a review", ""));
    return card;
}

void RateHappyView::onClose() {
    if (auto target = delegate.lock())
        target->rateHappyViewDidClose(*this);
}

void RateHappyView::onReview() {
    if (auto target = delegate.lock())
        target->rateHappyViewDidSelectReview(*this);
}
