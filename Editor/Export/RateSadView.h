#pragma once

#include "Editor/Export/RateCardView.h"

class RateSadView;

class RateSadViewDelegate {
public:
    virtual ~RateSadViewDelegate() = default;
    virtual void rateSadViewDidClose(RateSadView& view) = 0;
    virtual void rateSadViewDidSelectWrite(RateSadView& view) = 0;
};

// The card for an unhappy answer: it leads to the help desk.
class RateSadView : public RateCardView {
public:
    // The nib "RateSadView".
    static std::shared_ptr<RateSadView> loadFromNib();

    std::weak_ptr<RateSadViewDelegate> delegate;

    void onClose() override;
    void onWrite();
    void onAction() override { onWrite(); }

protected:
    RateSadView() = default;
};
