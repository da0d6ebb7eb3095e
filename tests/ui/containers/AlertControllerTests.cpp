#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GpuUiTestSupport.h"
#include "ContainerTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/containers/AlertController.h"

namespace quorbel::ui {
namespace {

class AlertTest : public testing::ContainerTest {
protected:
    std::shared_ptr<AlertAction> action(const std::string& title, AlertActionStyle style) {
        return AlertAction::make(title, style, [this, title](AlertAction&) {
            log_.push_back(title + (root_->presentedViewController() ? " while shown" : " after dismissal"));
        });
    }
    std::vector<std::string> log_;
};

TEST_F(AlertTest, TappingAnActionDismissesThenRunsItsHandlerOnce) {
    auto alert = AlertController::make("Memory warning", "You can't add more layers due to memory limit",
                                       AlertControllerStyle::alert);
    auto ignore = action("Ignore", AlertActionStyle::defaultStyle);
    alert->addAction(ignore);
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
    EXPECT_EQ(alert->popoverPresentationController(), nullptr);
    root_->present(alert, true);
    advance(0.5);
    ASSERT_TRUE(alert->view()->window());
    auto button = alert->buttonForAction(ignore);
    tap(button);
    tap(button);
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
    tapAt({100, 20});
    advance(0.5);
    EXPECT_EQ(log_, (std::vector<std::string>{"Cancel after dismissal"}));

    auto stuck = AlertController::make(
        "Not supported",
        "Your device's harware doesn't meet the minimum system requirements for the app to run.",
        AlertControllerStyle::alert);
    root_->present(stuck, true);
    advance(0.5);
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
    root_->present(alert, false);
    tap(alert->buttonForAction(ok));
    advance(0.5);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(root_->presentedViewController(), alert);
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
        if (!snapshot)
            GTEST_SKIP() << "no GPU device";
        testing::savePNG(*snapshot, style == AlertControllerStyle::alert ? "alert.png" : "action-sheet.png");
        // The background is dimmed behind the card.
        EXPECT_LT(snapshot->pixel(5, 5).b, 0.8 * 255 * 0.7);
        alert->dismiss(false);
    }
}

} // namespace
} // namespace quorbel::ui
