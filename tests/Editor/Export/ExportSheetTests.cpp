/*
 * Drives the export sheet inside a phone window, with a delegate that only counts closes and gives
 * no canvas. It covers the format tabs with their duration chips, the timing of the slide-in and
 * of the fade-out on a background tap, which drags close the panel, a save with nothing to render,
 * and a snapshot of the sheet over a picture. Time moves only through advance and drain, so each
 * timing check is an exact point in the animations.
 */
#include "GpuUiTestSupport.h"
#include "PhoneWindow.h"
#include "SheetOverAPicture.h"
#include "platform/foundation/RunLoop.h"

#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Export/ExportViewControllerAnimator.h"
#include "Editor/Export/ExportViewControllerDelegate.h"
#include "Editor/Export/ExportViewLabelButton.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/StackView.h"

namespace quorbel::ui::testing {
namespace {

// Because it returns no canvas controller, a save from this sheet has nothing to render; closed
// counts each time the sheet reports it has closed.
class ClosingEditor : public ExportViewControllerDelegate {
public:
    std::shared_ptr<CanvasViewController> canvasController() override { return nullptr; }
    void exportViewControllerDidClose() override { ++closed; }
    int closed = 0;
};

// A view in the stack that is not a label button comes back as null, and callers dereference every
// entry, so each arranged subview must be a chip.
std::vector<std::shared_ptr<ExportViewLabelButton>> chipsOf(ExportViewController& sheet) {
    std::vector<std::shared_ptr<ExportViewLabelButton>> chips;
    for (const auto& view : sheet.stackView.lock()->arrangedSubviews())
        chips.push_back(std::dynamic_pointer_cast<ExportViewLabelButton>(view));
    return chips;
}

// A selected chip gets "*" after its text, so one vector states both the titles and which chip is
// chosen.
std::vector<std::string> chipTitles(ExportViewController& sheet) {
    std::vector<std::string> titles;
    for (const auto& chip : chipsOf(sheet))
        titles.push_back(chip->labelView.lock()->text() + (chip->isSelected() ? "*" : ""));
    return titles;
}

class ExportSheetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window_ = makePhoneWindow(1);
        root_ = std::make_shared<ViewController>();
        window_->setRootViewController(root_);
        sheet_ = ExportViewController::make();
        // The delegate is set before presenting, so the close after a dismissal reaches the
        // counter.
        sheet_->delegate = editor_;
    }
    // Presents the sheet and lets its slide-in finish.
    void present() {
        root_->present(sheet_, true);
        advance(0.5);
    }
    // The presentation transform's ty is the panel's offset part way through an animation; 0 means
    // fully shown.
    double panelOffset() const { return sheet_->container.lock()->presentationTransform().ty; }
    // The distance is split evenly over the steps, each made after seconds/steps: drag(grip, 60,
    // 3, 0.06) moves 20 points every 0.02 s, about 1000 points per second.
    void drag(Point from, double dy, int steps, double seconds) {
        touch(1, TouchPhase::began, from);
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            touch(1, TouchPhase::moved, {from.x, from.y + dy * i / steps});
        }
        touch(1, TouchPhase::ended, {from.x, from.y + dy});
    }

    std::shared_ptr<ViewController> root_;
    std::shared_ptr<ExportViewController> sheet_;
    std::shared_ptr<ClosingEditor> editor_ = std::make_shared<ClosingEditor>();
};

TEST_F(ExportSheetTest, StartsOnVideoWithFiveSecondsAndSwitchesFormats) {
    present();
    ASSERT_EQ(sheet_->tabs.size(), 2u);
    EXPECT_TRUE(sheet_->tabs[0]->isSelected());
    EXPECT_EQ(chipTitles(*sheet_), (std::vector<std::string>{"5 sec*", "10 sec", "15 sec", "20 sec"}));
    EXPECT_EQ(sheet_->exportFormat().frameCount(), 150);

    chipsOf(*sheet_)[3]->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(chipTitles(*sheet_), (std::vector<std::string>{"5 sec", "10 sec", "15 sec", "20 sec*"}));
    EXPECT_EQ(sheet_->exportFormat().frameCount(), 600);

    // Choosing the live photo tab replaces the four chips with a single selected "5 sec" chip
    // whose tag is 0.
    sheet_->tabs[1]->sendActions(ControlEvent::touchUpInside);
    EXPECT_FALSE(sheet_->tabs[0]->isSelected());
    EXPECT_EQ(chipTitles(*sheet_), (std::vector<std::string>{"5 sec*"}));
    EXPECT_EQ(chipsOf(*sheet_)[0]->tag(), 0);
    chipsOf(*sheet_)[0]->sendActions(ControlEvent::touchUpInside); // no action on the live chip
    EXPECT_TRUE(sheet_->exportFormat().isLivePhoto());

    // Going back to video starts again at 5 s, not at the 20 s chosen before.
    sheet_->tabs[0]->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(chipTitles(*sheet_), (std::vector<std::string>{"5 sec*", "10 sec", "15 sec", "20 sec"}));
    EXPECT_EQ(sheet_->exportFormat().duration, 5.0f);
}

TEST_F(ExportSheetTest, SlidesInOverAFadingBlurAndOutOnABackgroundTap) {
    root_->present(sheet_, true);
    // At 0.01 s the blur has barely begun and the panel is still almost a full height below its
    // place; the drag thumb moves with it.
    advance(0.01);
    auto blur = sheet_->blurView.lock();
    EXPECT_LT(blur->presentationAlpha(), 0.2);
    EXPECT_GT(panelOffset(), sheet_->container.lock()->frame().size.height * 0.9);
    EXPECT_EQ(sheet_->dragThumb.lock()->presentationTransform(),
              sheet_->container.lock()->presentationTransform());
    // At 0.21 s the blur is full while the panel is still sliding; by 0.41 s it is at rest.
    advance(0.2);
    EXPECT_DOUBLE_EQ(blur->presentationAlpha(), 1.0);
    EXPECT_GT(panelOffset(), 0.0);
    advance(0.2);
    EXPECT_DOUBLE_EQ(panelOffset(), 0.0);
    // Built with false, the animator is the dismissal one, which also lasts 0.4 s.
    ExportViewControllerAnimator dismissal(false);
    EXPECT_DOUBLE_EQ(dismissal.transitionDuration(nullptr), 0.4);

    // The blur holds for the first 0.125 s and is gone by 0.26 s; the delegate only hears of the
    // close once drain has run the queued work.
    sheet_->onBackgroundTap(*std::make_shared<TapGestureRecognizer>());
    advance(0.12);
    EXPECT_DOUBLE_EQ(blur->presentationAlpha(), 1.0); // still fully there for the first 0.125 s
    EXPECT_EQ(editor_->closed, 0);
    advance(0.14);
    EXPECT_DOUBLE_EQ(blur->presentationAlpha(), 0.0);
    drain();
    EXPECT_EQ(editor_->closed, 1);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(ExportSheetTest, OnlyADownwardFlickClosesTheSheet) {
    present();
    const Rect panel = sheet_->container.lock()->frame();
    const Point grip{panel.midX(), panel.minY() + 20};

    // Dragging upwards never lifts the panel past its resting place.
    touch(1, TouchPhase::began, grip);
    for (double dy : {-20.0, -40.0, -80.0}) { // upwards: nothing moves
        advance(0.1);
        touch(1, TouchPhase::moved, {grip.x, grip.y + dy});
        EXPECT_DOUBLE_EQ(panelOffset(), 0.0);
    }
    touch(1, TouchPhase::ended, {grip.x, grip.y - 80});

    // Thirty moves over three seconds reach 90 % of the panel's height slowly, so on release it
    // springs back instead of closing.
    touch(1, TouchPhase::began, grip);
    for (int i = 1; i <= 30; ++i) {
        advance(0.1);
        touch(1, TouchPhase::moved, {grip.x, grip.y + panel.size.height * 0.9 * i / 30});
    }
    EXPECT_GT(panelOffset(), panel.size.height * 0.8);                       // the sheet follows the finger
    touch(1, TouchPhase::ended, {grip.x, grip.y + panel.size.height * 0.9}); // released slowly: springs back
    advance(0.5);
    EXPECT_NEAR(panelOffset(), 0.0, 0.5);
    EXPECT_EQ(editor_->closed, 0);

    // The same grip moved only 60 points, but within 0.06 s, closes the sheet.
    drag(grip, 60, 3, 0.06); // a flick
    advance(0.3);
    drain();
    EXPECT_EQ(editor_->closed, 1);
}

// Saving with no canvas behind the sheet does nothing at all: the sheet never locks itself.
TEST_F(ExportSheetTest, SaveWithoutACanvasNeverLocksTheSheet) {
    present();
    auto folder = std::filesystem::temp_directory_path() / "quorbel-export-sheet-save";
    sheet_->photoLibrary = photos::PhotoLibrary::make({folder / "library", folder / "access"});
    sheet_->saveButton.lock()->sendActions(ControlEvent::touchUpInside);
    drain();
    // The result is not checked: the test goes on after 60 s even if the library never answers.
    foundation::RunLoop::main().runUntil(
        [this] {
            return sheet_->photoLibrary->authorizationStatus() != photos::AuthorizationStatus::notDetermined;
        },
        60.0);
    drain();
    advance(0.5);
    EXPECT_TRUE(sheet_->view()->isUserInteractionEnabled());
    // The rendering overlay stays hidden and the idle timer stays on, so nothing of an export ever
    // started.
    EXPECT_DOUBLE_EQ(sheet_->renderingView.lock()->alpha(), 0.0);
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    std::filesystem::remove_all(folder);
}

class ExportSheetSnapshot : public GpuUiTest {};

TEST_F(ExportSheetSnapshot, SheetOverAPicture) {
    // A scale of 2 renders the window at twice its point size; the icon check confirms the tab's
    // image asset loaded before the PNG is saved.
    window_ = makePhoneWindow(2);
    auto sheet = presentSheetOverAPicture(*window_);
    advance(0.5);
    EXPECT_TRUE(sheet->tabs[0]->iconView.lock()->image());
    auto image = window_->snapshot();
    ASSERT_TRUE(image);
    savePNG(*image, "export-sheet.png");
}

} // namespace
} // namespace quorbel::ui::testing
