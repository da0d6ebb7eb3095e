/*
 * Builds the rating prompt on the export sheet: a question and two equally wide answers, pinned to
 * the bottom of a view that lets other touches pass through. An answer grows a card out of its own
 * corner and then fades in the card's content. The card's delegate calls come back here. Closing a
 * card restores the question and records in user defaults that a card was closed; the other calls
 * open the store review page or the help desk.
 */
#include "Editor/Export/ExportRateViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/Label.h"
#include "platform/ui/PassThroughView.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;
using namespace quorbel::ui;
using foundation::localized;

namespace {

// Used twice, once for the card's growth and once for the fade of its content that follows.
constexpr double kCardGrowDuration = 0.2;
// The size a card grows to; it starts at 90 × 90.
constexpr double kCardWidth = 264;
constexpr double kCardHeight = 349;
constexpr double kSideMargin = 16;
constexpr double kAnswerHeight = 44;
constexpr double kAnswerSpacing = 16;
constexpr double kQuestionHeight = 24;
constexpr double kQuestionSpacing = 12;

std::shared_ptr<Button> makeAnswerButton(const std::string& title) {
    auto button = Button::make(ButtonType::custom);
    button->setTitle(title);
    button->setTitleColor(Color::black());
    button->setBackgroundColor(Color::rgba(0.94, 0.94, 0.94, 1));
    button->setCornerRadius(8);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

std::shared_ptr<Label> makeQuestion() {
    auto title = std::make_shared<Label>(Rect{});
    title->setText(localized("How do you like Quorbel?", ""));
    title->setFont(Font::boldSystemFont(17));
    title->setTextColor(Color::white());
    title->setTextAlignment(TextAlignment::center);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    return title;
}

// The answers side by side, equally wide, on the bottom edge of `root`; the question right above them.
void layOutAtBottom(View& root, Label& title, Button& meh, Button& happy) {
    // In a 375-point root, each answer is (375 − 16 − 16 − 16) / 2 = 163.5 wide and 44 tall on the
    // bottom edge. The 24-point question ends 12 points above them, so the whole group is 80
    // points tall.
    LayoutConstraint::activate({
        meh.leadingAnchor().constraintEqualTo(root.leadingAnchor(), kSideMargin),
        happy.leadingAnchor().constraintEqualTo(meh.trailingAnchor(), kAnswerSpacing),
        root.trailingAnchor().constraintEqualTo(happy.trailingAnchor(), kSideMargin),
        happy.widthAnchor().constraintEqualTo(meh.widthAnchor()),
        meh.bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        happy.bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        meh.heightAnchor().constraintEqualToConstant(kAnswerHeight),
        happy.heightAnchor().constraintEqualToConstant(kAnswerHeight),
        title.leadingAnchor().constraintEqualTo(root.leadingAnchor(), kSideMargin),
        root.trailingAnchor().constraintEqualTo(title.trailingAnchor(), kSideMargin),
        meh.topAnchor().constraintEqualTo(title.bottomAnchor(), kQuestionSpacing),
        title.heightAnchor().constraintEqualToConstant(kQuestionHeight),
    });
}

} // namespace

std::shared_ptr<ExportRateViewController> ExportRateViewController::make() {
    return std::shared_ptr<ExportRateViewController>(new ExportRateViewController());
}

// The question and the two answers sit at the bottom of the view, which the sheet stretches from the
// window's top to just above its panel, so a card growing up out of an answer has room; the rest of the view
// lets touches through to the sheet's background.
void ExportRateViewController::loadView() {
    // The 375 × 400 frame only seeds layout; the flexible width and height then follow the sheet.
    auto root = PassThroughView::make(Rect{0, 0, 375, 400});
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    auto title = makeQuestion();
    auto meh = makeAnswerButton(localized("Meh", ""));
    auto happy = makeAnswerButton(localized("Love it!", ""));
    root->addSubview(title);
    root->addSubview(meh);
    root->addSubview(happy);
    layOutAtBottom(*root, *title, *meh, *happy);
    setView(root);
    titleView = title;
    mehButton = meh;
    happyButton = happy;
}

// Targets are attached through the weak outlets that loadView stored.
void ExportRateViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<ExportRateViewController>(shared_from_this());
    if (auto meh = mehButton.lock())
        meh->addTarget(self, &ExportRateViewController::onMeh, ControlEvent::touchUpInside);
    if (auto happy = happyButton.lock())
        happy->addTarget(self, &ExportRateViewController::onHappy, ControlEvent::touchUpInside);
}

// "Meh" opens the sad card from the button's leading corner, and "Love it!" opens the happy card
// from its trailing corner, each with this controller as the card's delegate.
void ExportRateViewController::onMeh(Control& sender) {
    auto card = RateSadView::loadFromNib();
    card->delegate = std::static_pointer_cast<ExportRateViewController>(shared_from_this());
    openCard(card, sender, Corner::leading);
}

void ExportRateViewController::onHappy(Control& sender) {
    auto card = RateHappyView::loadFromNib();
    card->delegate = std::static_pointer_cast<ExportRateViewController>(shared_from_this());
    openCard(card, sender, Corner::trailing);
}

// The card starts transparent at 90 × 90, with its bottom edge and its chosen side pinned to the
// button. The constants are then raised to 264 × 349 inside the animation, so the card grows up
// and away from the pinned corner while the question dims to 0.2.
void ExportRateViewController::openCard(const std::shared_ptr<RateCardView>& card, View& button,
                                        Corner corner) {
    if (auto body = card->content.lock())
        body->setAlpha(0);
    card->setAlpha(0);
    auto root = view();
    root->addSubview(card);
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto width = card->widthAnchor().constraintEqualToConstant(90);
    auto height = card->heightAnchor().constraintEqualToConstant(90);
    auto edge = corner == Corner::leading ? card->leadingAnchor().constraintEqualTo(button.leadingAnchor())
                                          : card->trailingAnchor().constraintEqualTo(button.trailingAnchor());
    LayoutConstraint::activate(
        {width, height, card->bottomAnchor().constraintEqualTo(button.bottomAnchor()), edge});
    // Lays out the 90-point frame now, so the animation starts from it and not from a zero frame.
    root->layoutIfNeeded();
    std::weak_ptr<RateCardView> weakCard = card;
    std::weak_ptr<View> weakRoot = root;
    std::weak_ptr<Label> weakTitle = titleView;
    View::animate(
        kCardGrowDuration, 0, AnimationOptions::curveEaseOut,
        [card, width, height, weakRoot, weakTitle] {
            card->setAlpha(1);
            width->setConstant(kCardWidth);
            height->setConstant(kCardHeight);
            if (auto title = weakTitle.lock())
                title->setAlpha(0.2);
            if (auto root = weakRoot.lock())
                root->layoutIfNeeded();
        },
        [weakCard](bool) {
            // The content fades in only after the growth ends, through a weak card, so a card
            // closed in the meantime is skipped.
            View::animate(kCardGrowDuration, [weakCard] {
                if (auto grown = weakCard.lock()) {
                    if (auto body = grown->content.lock())
                        body->setAlpha(1);
                }
            });
        });
}

// Both card close paths end here: the question's alpha is restored, the card is removed and
// kHasClosedKey is set to true. The result of the write is discarded.
void ExportRateViewController::closeCard(View& card) {
    if (auto title = titleView.lock())
        title->setAlpha(1);
    card.removeFromSuperview();
    (void)foundation::UserDefaults::standard()->set(kHasClosedKey, true);
}

void ExportRateViewController::rateHappyViewDidClose(RateHappyView& view) {
    closeCard(view);
}

void ExportRateViewController::rateSadViewDidClose(RateSadView& view) {
    closeCard(view);
}

void ExportRateViewController::rateHappyViewDidSelectReview(RateHappyView&) {
    openStoreReview();
}

void ExportRateViewController::rateSadViewDidSelectWrite(RateSadView&) {
    openSupport();
}

void ExportRateViewController::openStoreReview() {
    // Opens the store review page, passing only a weak reference to this controller.
    LinkOpener::open(services::storeReviewPage(), weak_from_this());
}

void ExportRateViewController::openSupport() {
    (void)services::HelpDeskEntry::present(shared_from_this(), "Meh");
}
