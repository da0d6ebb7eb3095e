#pragma once

#include "Editor/Export/RateCardView.h"

class RateHappyView;

class RateHappyViewDelegate {
public:
    virtual ~RateHappyViewDelegate() = default;
    virtual void rateHappyViewDidClose(RateHappyView& view) = 0;
    virtual void rateHappyViewDidSelectReview(RateHappyView& view) = 0;
};

// The card for a happy answer: it leads to the store's review page.
class RateHappyView : public RateCardView {
public:
    // The nib "RateHappyView".
    static std::shared_ptr<RateHappyView> loadFromNib();

    std::weak_ptr<RateHappyViewDelegate> delegate;

    void onClose() override;
    void onReview();
    void onAction() override { onReview(); }

protected:
    RateHappyView() = default;
};
