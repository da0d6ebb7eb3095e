/*
 * Tests how AlertController presents, dismisses and lays out. A tapped action dismisses first and
 * then runs its handler once. An action sheet cancels on an outside tap, while an alert without
 * actions stays up, and a disabled action does nothing. Very long messages are cut with "…" while
 * the button stays in the window and tappable, across window sizes and resizes. Snapshots show the
 * background dimmed. labelShowing, drawnFrame and liesInside find the message label and compare
 * window-space frames, and the fixture's action() logs each handler run with whether something was
 * still presented.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GpuUiTestSupport.h"
#include "ContainerTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

// Depth-first search that checks the view itself before its subviews in order, returning the first
// Label whose text equals `text` exactly, or nullptr if there is none.
std::shared_ptr<Label> labelShowing(const std::shared_ptr<View>& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<Label>(view); label && label->text() == text)
        return label;
    for (const auto& sub : view->subviews())
        if (auto found = labelShowing(sub, text))
            return found;
    return nullptr;
}

// Where `view` is drawn, in window coordinates.
Rect drawnFrame(const View& view) {
    return view.convert(view.bounds(), nullptr);
}

// All four edges are compared inclusively, so a rect that shares an edge with `outer` still counts
// as inside.
bool liesInside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

class AlertTest : public testing::ContainerTest {
protected:
    // The log entry records whether the root still presents a controller when the handler runs,
    // which tells a run before dismissal from one after it.
    std::shared_ptr<AlertAction> action(const std::string& title, AlertActionStyle style) {
        return AlertAction::make(title, style, [this, title](AlertAction&) {
            log_.push_back(title + (root_->presentedViewController() ? " while shown" : " after dismissal"));
        });
    }
    // The notice for a link of `linkLength` characters that did not open, in a window of `window` points,
    // resized to `resizeTo` once shown (saved as `snapshotName` when given): the card lies in the window with
    // its button, the message is cut with "…" above the button, and a touch where OK is drawn closes it.
    void expectHugeNoticeFitsAndCloses(AlertControllerStyle style, Size window, std::optional<Size> resizeTo,
                                       std::size_t linkLength, const char* snapshotName = nullptr) {
        const std::string message = "No web browser or app on this computer took it:\nhttps://example.org/" +
                                    std::string(linkLength - 20, 'a');
        openWindow(window, 2);
        auto alert = AlertController::make("The link could not be opened", message, style);
        auto ok = action("OK", AlertActionStyle::cancel);
        alert->addAction(ok);
        root_->present(alert, true);
        advance(0.5);
        // The resize comes after the presentation has settled, so the card has to lay itself out
        // again for the new size.
        if (resizeTo) {
            transitionWindowToSize(*window_, *resizeTo);
            advance(0.1);
        }
        window_->layoutIfNeeded();

        const Rect bounds = window_->bounds();
        auto button = alert->buttonForAction(ok);
        ASSERT_TRUE(button);
        const Rect drawnButton = drawnFrame(*button);
        EXPECT_TRUE(liesInside(drawnButton, bounds))
            << "OK at y " << drawnButton.minY() << "–" << drawnButton.maxY() << " in " << bounds.height();
        // The button's superview is taken as the card that holds the button.
        EXPECT_TRUE(liesInside(drawnButton, drawnFrame(*button->superview()))) << "OK lies outside its card";
        auto label = labelShowing(alert->view(), message);
        ASSERT_TRUE(label);
        const Rect drawnMessage = drawnFrame(*label);
        // The label's grandparent is taken as the card.
        const Rect drawnCard = drawnFrame(*label->superview()->superview());
        EXPECT_TRUE(liesInside(drawnCard, bounds))
            << "the card at y " << drawnCard.minY() << "–" << drawnCard.maxY();
        EXPECT_LE(drawnMessage.maxY(), drawnButton.minY()) << "the message runs over OK";
        // More than three lines' height shows the label uses the room it has and does not collapse
        // to a few lines.
        EXPECT_GT(drawnMessage.height(), 3 * label->font()->lineHeight()) << "the room is left unused";
        ASSERT_GT(label->numberOfLines(), 0);
        // The label's text is laid out again with its own width, alignment and line limit, to
        // check that the lines drawn fit its height (with 0.5 point of slack) and end in "…".
        TextLayout shown(label->text(), label->font(),
                         {label->bounds().size.width, label->textAlignment(), label->numberOfLines()});
        EXPECT_LE(shown.size().height, label->bounds().size.height + 0.5);
        EXPECT_TRUE(shown.isTruncated());
        EXPECT_TRUE(shown.lines().back().text.ends_with("…")) << shown.lines().back().text;

        if (snapshotName) {
            if (auto snapshot = window_->snapshot())
                testing::savePNG(*snapshot, snapshotName);
        }
        // Cleared so that only the OK tap below is checked.
        log_.clear();
        // The tap lands where OK is drawn, which proves that what is drawn there is the thing that
        // gets hit.
        tapAt(drawnButton.center());
        advance(0.5);
        EXPECT_EQ(log_, (std::vector<std::string>{"OK after dismissal"}));
        EXPECT_EQ(root_->presentedViewController(), nullptr);
    }
    std::vector<std::string> log_;
};

TEST_F(AlertTest, TappingAnActionDismissesThenRunsItsHandlerOnce) {
    auto alert = AlertController::make("Memory warning", "You can't add more layers due to memory limit",
                                       AlertControllerStyle::alert);
    auto ignore = action("Ignore", AlertActionStyle::defaultStyle);
    alert->addAction(ignore);
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
    // An alert has no popover controller; the action sheet below has one.
    EXPECT_EQ(alert->popoverPresentationController(), nullptr);
    root_->present(alert, true);
    advance(0.5);
    ASSERT_TRUE(alert->view()->window());
    auto button = alert->buttonForAction(ignore);
    tap(button);
    // The second tap comes during the dismissal, and it must not run the handler a second time.
    tap(button);
    // Handlers wait until the dismissal ends, so nothing has run yet.
    EXPECT_TRUE(log_.empty());
    advance(0.5);
    EXPECT_EQ(log_, (std::vector<std::string>{"Ignore after dismissal"}));
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(AlertTest, ActionSheetCancelsOnAnOutsideTapWhileAnAlertWithoutActionsStays) {
    auto sheet = AlertController::make("Project options", std::nullopt, AlertControllerStyle::actionSheet);
    sheet->addAction(action("Delete", AlertActionStyle::destructive));
    sheet->addAction(action("Cancel", AlertActionStyle::cancel));
    ASSERT_NE(sheet->popoverPresentationController(), nullptr);
    root_->present(sheet, true);
    advance(0.5);
    // The cancel action sits last, at the bottom.
    EXPECT_GT(
        sheet->buttonForAction(sheet->actions()[1])->convert(Point{}, static_cast<const View*>(nullptr)).y,
        sheet->buttonForAction(sheet->actions()[0])->convert(Point{}, static_cast<const View*>(nullptr)).y);
    // A tap above the sheet's card runs the sheet's cancel action, after it has been dismissed.
    tapAt({100, 20});
    advance(0.5);
    EXPECT_EQ(log_, (std::vector<std::string>{"Cancel after dismissal"}));

    auto stuck = AlertController::make(
        "Not supported",
        "Your device's harware doesn't meet the minimum system requirements for the app to run.",
        AlertControllerStyle::alert);
    root_->present(stuck, true);
    advance(0.5);
    // Neither tap closes an alert that has no actions.
    tapAt({100, 20});
    tapAt({100, 150});
    advance(0.5);
    EXPECT_EQ(root_->presentedViewController(), stuck);
}

TEST_F(AlertTest, DisabledActionDoesNothing) {
    auto alert = AlertController::make("Photos", std::nullopt, AlertControllerStyle::alert);
    auto ok = action("OK", AlertActionStyle::cancel);
    ok->isEnabled = false;
    alert->addAction(ok);
    // Presented without animation, so the button can be tapped at once.
    root_->present(alert, false);
    tap(alert->buttonForAction(ok));
    advance(0.5);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(root_->presentedViewController(), alert);
}

// The notice for a link of 10,000 characters, as an alert and as a sheet, at the smallest phone, the
// default window and across resizes.
TEST_F(AlertTest, AHugeMessageIsCutAndItsButtonStaysInTheWindowAndTappable) {
    // Each case has a starting window, an optional size to resize to once the notice is shown, and
    // a snapshot file that is saved only when one is named.
    struct Case {
        const char* name;
        Size window;
        std::optional<Size> resizeTo;
        const char* snapshot;
    } cases[] = {
        {"320x568", {320, 568}, {}, "alert-huge-message-320x568.png"},
        {"375x667", {375, 667}, {}, "alert-huge-message-375x667.png"},
        {"430x932 made 320x667", {430, 932}, Size{320, 667}, nullptr},
        {"320x667 made 430x932", {320, 667}, Size{430, 932}, nullptr},
    };
    for (const auto& c : cases) {
        // Each case runs as both an alert and a sheet, and the sheet runs never save a snapshot.
        for (auto style : {AlertControllerStyle::alert, AlertControllerStyle::actionSheet}) {
            SCOPED_TRACE(std::string(c.name) +
                         (style == AlertControllerStyle::alert ? ", alert" : ", sheet"));
            expectHugeNoticeFitsAndCloses(style, c.window, c.resizeTo, 10'000,
                                          style == AlertControllerStyle::alert ? c.snapshot : nullptr);
        }
    }
}

TEST_F(AlertTest, AMessageOfAMillionCharactersIsCutAndItsButtonStaysInTheWindow) {
    // One million characters, in the smallest window, with no resize and no snapshot.
    expectHugeNoticeFitsAndCloses(AlertControllerStyle::alert, {320, 568}, std::nullopt, 1'000'000);
}

TEST_F(AlertTest, AlertAndSheetSnapshots) {
    root_->view()->setBackgroundColor(Color::rgba(0.3, 0.5, 0.8));
    for (auto style : {AlertControllerStyle::alert, AlertControllerStyle::actionSheet}) {
        auto alert =
            AlertController::make("Memory warning", "You can't add more layers due to memory limit", style);
        alert->addAction(AlertAction::make("Ignore", AlertActionStyle::destructive));
        alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
        root_->present(alert, true);
        advance(0.5);
        auto snapshot = window_->snapshot();
        // snapshot() gives nothing without a GPU device, and the test is then skipped.
        if (!snapshot)
            GTEST_SKIP() << "no GPU device";
        testing::savePNG(*snapshot, style == AlertControllerStyle::alert ? "alert.png" : "action-sheet.png");
        // The background is dimmed behind the card.
        EXPECT_LT(snapshot->pixel(5, 5).b, 0.8 * 255 * 0.7);
        // Dismissed without animation so that the next style presents over a bare root.
        alert->dismiss(false);
    }
}

} // namespace
} // namespace quorbel::ui
