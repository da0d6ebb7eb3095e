#pragma once

#include <memory>
#include <optional>

#include "HomeProjects/WhatsNew/WhatsNewTransitions.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/scroll/ScrollView.h"

namespace quorbel::ui {
class Button;
class PageControl;
class VisualEffectView;
} // namespace quorbel::ui

// The page a pager shows at `offsetX` with pages `pageWidth` wide: the whole pages scrolled past. Nothing
// for a pager without width (no page to show; the caller keeps what it shows).
std::optional<int> whatsNewPageIndex(double offsetX, double pageWidth);

// Where a page of `pageWidth` shows its picture (the page's own coordinates): 200 x 160 points, centred.
quorbel::ui::Rect whatsNewPictureFrame(double pageWidth);

// Four pages of news on a card over a blurred backdrop; Next, close, a tap on the backdrop, and a link to
// the store's review page.
class WhatsNewViewController : public quorbel::ui::ViewController, public quorbel::ui::ScrollViewDelegate {
public:
    static constexpr int numberOfPages = 4;
    static std::shared_ptr<WhatsNewViewController> make();

    std::weak_ptr<quorbel::ui::View> contentView;
    std::weak_ptr<quorbel::ui::VisualEffectView> backgroundView;
    std::weak_ptr<quorbel::ui::Button> nextButton;
    std::weak_ptr<quorbel::ui::Button> rateButton;
    std::weak_ptr<quorbel::ui::PageControl> pageControl;
    std::shared_ptr<WhatsNewTransitionDelegate> defaultTransitionDelegate;
    std::weak_ptr<quorbel::ui::ScrollView> scrollView;
    std::weak_ptr<quorbel::ui::View> scrollContentView;
    std::shared_ptr<quorbel::ui::View> wv1, wv2, wv3, wv4;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void scrollViewDidScroll(quorbel::ui::ScrollView& scrollView) override;

    void onClose();
    void onBackgroundTap();
    void onNext();
    void onRateUs();
    void showNextPage();

protected:
    WhatsNewViewController();

private:
    void makeCard();
    void makePages();
    std::shared_ptr<quorbel::ui::VisualEffectView> backdrop_;
    std::shared_ptr<quorbel::ui::View> card_;
    std::shared_ptr<quorbel::ui::ScrollView> scroll_;
    std::shared_ptr<quorbel::ui::View> scrollContent_;
    std::shared_ptr<quorbel::ui::Button> next_;
    std::shared_ptr<quorbel::ui::Button> close_;
    std::shared_ptr<quorbel::ui::Button> rate_;
    std::shared_ptr<quorbel::ui::PageControl> pages_;
};
