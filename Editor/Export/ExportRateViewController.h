#pragma once

#include "Editor/Export/RateHappyView.h"
#include "Editor/Export/RateSadView.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace quorbel::ui {
class Button;
class Control;
class Label;
} // namespace quorbel::ui

// The rate prompt the export sheet shows in its rate container after some exports: "how do you like it?"
// with an unhappy and a happy answer. Each answer grows a card out of its button; the happy card leads to
// the store's review page, the unhappy one to the help desk. Closing a card records "Has closed rate/review"
// and the prompt is not offered again. Main thread.
class ExportRateViewController : public quorbel::ui::ViewController,
                                 public RateHappyViewDelegate,
                                 public RateSadViewDelegate {
public:
    static constexpr const char* kHasClosedKey = "Has closed rate/review";

    static std::shared_ptr<ExportRateViewController> make();

    std::weak_ptr<quorbel::ui::Label> titleView;
    std::weak_ptr<quorbel::ui::Button> mehButton;
    std::weak_ptr<quorbel::ui::Button> happyButton;

    virtual void onMeh(quorbel::ui::Control& sender);
    virtual void onHappy(quorbel::ui::Control& sender);
    // Opens the store's review form for the app (services::storeReviewPage); the prompt says so when
    // nothing on the desktop opens it. The card stays open.
    void openStoreReview();
    void openSupport();

    void rateHappyViewDidClose(RateHappyView& view) override;
    void rateHappyViewDidSelectReview(RateHappyView& view) override;
    void rateSadViewDidClose(RateSadView& view) override;
    void rateSadViewDidSelectWrite(RateSadView& view) override;

    void loadView() override;
    void viewDidLoad() override;

protected:
    ExportRateViewController() = default;

private:
    enum class Corner { leading, trailing };
    void openCard(const std::shared_ptr<RateCardView>& card, quorbel::ui::View& button, Corner corner);
    void closeCard(quorbel::ui::View& card);
};
