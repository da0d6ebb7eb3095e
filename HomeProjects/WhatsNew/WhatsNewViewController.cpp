/*
 * Runs the What's New pager: loadView builds a blurred backdrop and a rounded card holding a
 * horizontally paging scroll view, close, Rate us and Next buttons and a page control, then
 * publishes the weak handles the animators read. viewDidLoad lays the four pages side by side with
 * constraints and binds the actions. Scrolling drives the page control and hides Next on the last
 * page, while Next scrolls one page on. viewDidLoad uses members made in loadView and calls
 * shared_from_this, so the controller must come from make.
 */
#include "HomeProjects/WhatsNew/WhatsNewViewController.h"

#include <cmath>

#include "HomeProjects/ControlActions.h"
#include "platform/foundation/Localization.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::optional<int> whatsNewPageIndex(double offsetX, double pageWidth) {
    if (!(pageWidth > 0) || !std::isfinite(offsetX))
        return std::nullopt;
    double page = std::trunc(offsetX / pageWidth);
    // A tiny width can make the quotient overflow to infinity; the 1e6 bound keeps the cast to int
    // in range.
    if (!std::isfinite(page) || std::fabs(page) > 1e6)
        return std::nullopt;
    return static_cast<int>(page);
}

// For width 335 the picture spans x 67.5 to 267.5, starting 40 points below the page top.
ui::Rect whatsNewPictureFrame(double pageWidth) {
    return {pageWidth / 2 - 100, 40, 200, 160};
}

std::shared_ptr<WhatsNewViewController> WhatsNewViewController::make() {
    return std::shared_ptr<WhatsNewViewController>(new WhatsNewViewController());
}

// The shared_ptr member keeps the transition delegate alive as long as the controller, and
// transitioningDelegate is pointed at it so presentation and dismissal use the What's New
// animators.
WhatsNewViewController::WhatsNewViewController() {
    defaultTransitionDelegate = std::make_shared<WhatsNewTransitionDelegate>();
    transitioningDelegate = defaultTransitionDelegate;
    modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
}

namespace {
// One page: a picture of the news over a title and a line of text, centred in whatever width the pager gives.
class WhatsNewPage : public ui::View {
public:
    WhatsNewPage(const std::string& title, const std::string& body, const std::string& picture) {
        art_->setImage(ui::ImageAssets::named(picture));
        art_->setContentMode(ui::ContentMode::scaleAspectFit);
        art_->setCornerRadius(20);
        art_->setClipsToBounds(true);
        heading_->setText(title);
        heading_->setFont(ui::Font::boldSystemFont(22));
        heading_->setTextAlignment(ui::TextAlignment::center);
        text_->setText(body);
        text_->setNumberOfLines(0);
        text_->setFont(ui::Font::systemFont(15));
        text_->setTextColor(ui::Color::white(0.35));
        text_->setTextAlignment(ui::TextAlignment::center);
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{art_, heading_, text_})
            addSubview(v);
    }
    // Fixed rows: picture 40–200, title 220–250, body 256–316, so the body's frame fits only on a
    // page at least 316 points tall.
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        double w = bounds().size.width;
        art_->setFrame(whatsNewPictureFrame(w));
        heading_->setFrame({20, 220, w - 40, 30});
        text_->setFrame({20, 256, w - 40, 60});
    }

private:
    std::shared_ptr<ui::ImageView> art_ = std::make_shared<ui::ImageView>();
    std::shared_ptr<ui::Label> heading_ = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> text_ = std::make_shared<ui::Label>();
};

std::shared_ptr<ui::View> makePage(const std::string& title, const std::string& body,
                                   const std::string& picture) {
    return std::make_shared<WhatsNewPage>(title, body, picture);
}
} // namespace

// The view's background is cleared so only the blur covers what lies beneath; the weak public
// handles are filled only after makeCard and makePages, because the animators read backgroundView
// and contentView.
void WhatsNewViewController::loadView() {
    ui::ViewController::loadView();
    view()->setBackgroundColor(std::nullopt);
    backdrop_ = std::make_shared<ui::VisualEffectView>(ui::BlurEffect::make(ui::BlurEffectStyle::dark));
    backdrop_->setFrame(view()->bounds());
    backdrop_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth |
                                   ui::AutoresizingMask::flexibleHeight);
    view()->addSubview(backdrop_);
    makeCard();
    makePages();
    backgroundView = backdrop_;
    contentView = card_;
    nextButton = next_;
    pageControl = pages_;
    scrollView = scroll_;
    scrollContentView = scrollContent_;
}

void WhatsNewViewController::makeCard() {
    auto b = view()->bounds();
    // Inset 20 on each side, 80 at the top and 60 at the bottom; on a 375 × 812 view the card is
    // 335 × 672.
    card_ = std::make_shared<ui::View>(ui::Rect{20, 80, b.size.width - 40, b.size.height - 140});
    card_->setBackgroundColor(ui::Color::white(1));
    card_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    view()->addSubview(card_);
    auto cb = card_->bounds();
    // The scroll view leaves 40 points above and 90 below: in a 672-point card it spans 40–582,
    // the page control 584–604 and Next 612–652.
    scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 40, cb.size.width, cb.size.height - 130});
    scroll_->isPagingEnabled = true;
    scroll_->showsHorizontalScrollIndicator = false;
    scroll_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    card_->addSubview(scroll_);
    scrollContent_ = std::make_shared<ui::View>();
    // Sized by the constraints set in viewDidLoad, not by a frame.
    scrollContent_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll_->addSubview(scrollContent_);
    close_ = ui::Button::make();
    close_->setTitle("✕");
    close_->setTitleColor(ui::Color::black());
    close_->setFrame({cb.size.width - 48, 8, 40, 40});
    // Keeps the close button at the right edge as the card's width changes.
    close_->setAutoresizingMask(ui::AutoresizingMask::flexibleLeftMargin);
    card_->addSubview(close_);
    pages_ = std::make_shared<ui::PageControl>(ui::Rect{0, cb.size.height - 88, cb.size.width, 20});
    pages_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth |
                                ui::AutoresizingMask::flexibleTopMargin);
    pages_->pageIndicatorTintColor = ui::Color::white(0, 0.2);
    pages_->currentPageIndicatorTintColor = ui::Color::white(0, 0.85);
    card_->addSubview(pages_);
    next_ = ui::Button::make();
    next_->setTitle(foundation::localized("Next", "what's new next page"));
    next_->setTitleColor(ui::Color::white(1));
    next_->setBackgroundColor(ui::Color::rgba(0.13, 0.14, 0.15));
    next_->setCornerRadius(8);
    next_->setFrame({cb.size.width / 2 - 70, cb.size.height - 60, 140, 40});
    next_->setAutoresizingMask(ui::AutoresizingMask::flexibleLeftMargin |
                               ui::AutoresizingMask::flexibleRightMargin |
                               ui::AutoresizingMask::flexibleTopMargin);
    card_->addSubview(next_);
    rate_ = ui::Button::make();
    rate_->setTitle(foundation::localized("Rate us", "what's new rate link"));
    rate_->setTitleColor(ui::Color::rgba(0.2, 0.45, 0.9));
    rate_->setFrame({8, 8, 90, 40});
    card_->addSubview(rate_);
    rateButton = rate_;
}

// Only builds the four pages; viewDidLoad adds them to the scroll content and constrains them.
void WhatsNewViewController::makePages() {
    wv1 = makePage(foundation::localized("Bring photos to life", "what's new page 1 title"),
                   foundation::localized("Paint where the picture should move.", "what's new page 1"),
                   "whats-new-animate");
    wv2 = makePage(foundation::localized("Layers", "what's new page 2 title"),
                   foundation::localized("Stack pictures and blend them.", "what's new page 2"),
                   "whats-new-layers");
    wv3 = makePage(foundation::localized("Masks", "what's new page 3 title"),
                   foundation::localized("Erase and fill to keep parts still.", "what's new page 3"),
                   "whats-new-masks");
    wv4 = makePage(foundation::localized("Live photos", "what's new page 4 title"),
                   foundation::localized("Export videos and live photos.", "what's new page 4"),
                   "whats-new-export");
}

void WhatsNewViewController::viewDidLoad() {
    // Clipping with the 32-point radius cuts the scroll view and pages to the card's rounded
    // corners.
    card_->setClipsToBounds(true);
    card_->setCornerRadius(32);
    for (const auto& page : {wv1, wv2, wv3, wv4}) {
        scrollContent_->addSubview(page);
        page->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate(
            ui::LayoutConstraint::constraintsWithVisualFormat("V:|[v]|", {}, {}, {{"v", page.get()}}));
    }
    // Each page is as wide as the scroll view and the row is pinned at both ends, so the content
    // view is four scroll widths wide, 1340 for a 335-point scroll view.
    ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:|[v1(==sv)][v2(==sv)][v3(==sv)][v4(==sv)]|", {}, {},
        {{"v1", wv1.get()}, {"v2", wv2.get()}, {"v3", wv3.get()}, {"v4", wv4.get()}, {"sv", scroll_.get()}}));
    // Top, left and height follow the scroll view; the width comes only from the page row above.
    ui::LayoutConstraint::activate(
        {scrollContent_->topAnchor().constraintEqualTo(scroll_->topAnchor()),
         scrollContent_->leftAnchor().constraintEqualTo(scroll_->leftAnchor()),
         scrollContent_->heightAnchor().constraintEqualTo(scroll_->heightAnchor())});
    // Resolves the constraints now so the pages have frames before the first scroll.
    scrollContent_->layoutIfNeeded();
    scroll_->setDelegate(std::static_pointer_cast<WhatsNewViewController>(shared_from_this()));
    pages_->setNumberOfPages(numberOfPages);
    pages_->setCurrentPage(0);

    auto self = std::static_pointer_cast<WhatsNewViewController>(shared_from_this());
    onTouchUpInside(*close_, self, &WhatsNewViewController::onClose);
    onTouchUpInside(*next_, self, &WhatsNewViewController::onNext);
    onTouchUpInside(*rate_, self, &WhatsNewViewController::onRateUs);
    // The tap handler holds the controller weakly so the backdrop's recognizer does not keep it
    // alive.
    std::weak_ptr<WhatsNewViewController> weak = self;
    backdrop_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto pager = weak.lock())
                pager->onBackgroundTap();
        }));
}

// Content is four frame widths wide and half a point shorter than the frame, so there is no
// vertical scroll range: 335 × 542 gives 1340 × 541.5. It is recomputed on every layout so the
// width tracks frame changes.
void WhatsNewViewController::viewWillLayoutSubviews() {
    auto frame = scroll_->frame();
    scroll_->setContentSize({frame.size.width * numberOfPages, frame.size.height - 0.5});
}

// Leaves the page control as it is when no page can be computed; Next is hidden only on page 3,
// the fourth, and shown again on any other.
void WhatsNewViewController::scrollViewDidScroll(ui::ScrollView& scrolled) {
    auto page = whatsNewPageIndex(scrolled.contentOffset().x, scrolled.frame().size.width);
    if (!page)
        return;
    pages_->setCurrentPage(*page);
    next_->setHidden(*page + 1 == numberOfPages);
}

void WhatsNewViewController::onClose() {
    dismiss(true);
}
void WhatsNewViewController::onBackgroundTap() {
    dismiss(true);
}
void WhatsNewViewController::onNext() {
    showNextPage();
}
// Opens the store's review page through LinkOpener, passing the controller weakly.
void WhatsNewViewController::onRateUs() {
    ui::LinkOpener::open(services::storeReviewPage(), weak_from_this());
}

void WhatsNewViewController::showNextPage() {
    // Goes by the page control rather than the offset; on the last page it does nothing, otherwise
    // from page 1 at width 335 it scrolls to x 670.
    int p = pages_->currentPage();
    if (p + 1 >= numberOfPages)
        return;
    auto frame = scroll_->frame();
    scroll_->scrollRectToVisible({(p + 1) * frame.size.width, 0, frame.size.width, frame.size.height}, true);
}
