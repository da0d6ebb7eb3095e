/*
 * Exercises MenuViewController inside FakeEditor. The tests cover segment taps and their posts,
 * rebuilding a tool menu on each selection, the play/pause toggle, the layers button and strip,
 * and the brush preview shown while a brush-size slider is open. Gestures go through the real
 * window while notifications are recorded. Results are compared with sizes worked out from the
 * model position and the zoom view's transform. The last test uses a bar with no editor to show
 * the preview existing without a place in any view.
 */
#include <gtest/gtest.h>

#include "Editor/Menu/AdjustMenuViewController.h"
#include "Editor/Menu/AnimateMenuViewController.h"
#include "Editor/Menu/MixMenuViewController.h"
#include "Editor/Menu/SliderViewController.h"
#include "EditorPanelTestSupport.h"
#include "platform/ui/assets/ImageAssets.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;
using Menu = MenuBar::Menu;

class MenuBarTest : public ToolMenuTest {
protected:
    MenuViewController& bar() { return *editor_->menu; }
};

TEST_F(MenuBarTest, SegmentTapPostsItsIndexAndLeavesTheBarAsItWas) {
    bar().selectMenu(Menu::animate, false);
    auto menuBefore = bar().currentMenu;
    // Sampled before the taps, to show that segment taps alone neither move the selector nor
    // replace the current menu.
    Point selector = bar().menuSegment->selectorView->center();
    NotificationRecorder recorder;
    tap(centreOf(bar().menuSegment->adjustButton.lock()));
    tap(centreOf(bar().menuSegment->mixButton.lock()));
    ASSERT_EQ(recorder.names(), (std::vector<std::string>{UI::mainMenuSegment, UI::mainMenuSegment}));
    // Adjust posts index 2 and Mix posts index 1, both as int payloads.
    EXPECT_EQ(std::any_cast<int>(recorder.entries[0].object), 2);
    EXPECT_EQ(std::any_cast<int>(recorder.entries[1].object), 1);
    EXPECT_EQ(bar().currentMenu, menuBefore);
    EXPECT_EQ(bar().menuSegment->selectorView->center(), selector);
}

TEST_F(MenuBarTest, SelectMenuBuildsANewMenuEachTimeAndMovesTheSelector) {
    bar().selectMenu(Menu::mix, false);
    auto first = bar().currentMenu;
    // Selecting the same kind again still builds a new controller, and the old one loses its
    // parent.
    bar().selectMenu(Menu::mix, true);
    EXPECT_NE(bar().currentMenu, first);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<MixMenuViewController>(bar().currentMenu));
    EXPECT_EQ(bar().currentMenuKind(), Menu::mix);
    bar().selectMenu(Menu::adjustment, false);
    EXPECT_EQ(bar().selectedMenuKind(), Menu::adjustment);
    EXPECT_EQ(bar().menuSegment->selectorView->center(), bar().menuSegment->adjustButton.lock()->center());
    EXPECT_EQ(bar().menuSegment->adjustButton.lock()->currentTitleColor(), Color::white());
    EXPECT_EQ(bar().menuSegment->mixButton.lock()->currentTitleColor(), Color::white(0.82));
    // The menus open their panels over the editor; only Animate and Mix talk to the bar.
    EXPECT_EQ(bar().currentMenu->editorViewController.lock(), editor_);
    EXPECT_TRUE(bar().currentMenu->delegate.expired());
    bar().selectMenu(Menu::animate, false);
    EXPECT_FALSE(bar().currentMenu->delegate.expired());
    EXPECT_EQ(bar().currentMenu->view()->frame(), bar().bottomContainer.lock()->bounds());
}

TEST_F(MenuBarTest, StartsPlayingWithTheEmptyLabelHiddenAndPlayPauseFlipsAndPosts) {
    NotificationRecorder recorder;
    auto play = bar().playPauseButton.lock();
    EXPECT_TRUE(play->isSelected());
    EXPECT_TRUE(bar().empyLabelView.lock()->isHidden()) << "the empty-state label waits for the controller";
    // Play starts selected, so the first tap posts false and the second posts true.
    tap(centreOf(play));
    tap(centreOf(play));
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_EQ(std::any_cast<bool>(recorder.entries[0].object), false);
    EXPECT_EQ(std::any_cast<bool>(recorder.entries[1].object), true);
}

TEST_F(MenuBarTest, LayersButtonAsksWhenHiddenAndClosesItselfNextTurnWhenShown) {
    NotificationRecorder recorder;
    auto layers = bar().layersButton.lock();
    // While the strip is hidden, the tap only posts mainMenuLayers; the editor is not asked to
    // show anything.
    tap(centreOf(layers));
    EXPECT_EQ(recorder.names(), std::vector<std::string>{UI::mainMenuLayers});
    EXPECT_EQ(editor_->showLayersCalls, 0);

    auto model = std::make_shared<LayersViewModel>();
    // The icon changes at once, but showLayersMenu is deferred: the call count stays 0 until
    // drain() runs queued work.
    bar().setLayersVisible(true, model);
    EXPECT_EQ(layers->image(ControlState::normal), ImageAssets::named("icon-layers-open"));
    EXPECT_EQ(editor_->showLayersCalls, 0);
    drain();
    window_->layoutIfNeeded();
    ASSERT_TRUE(editor_->layersMenu);
    EXPECT_EQ(editor_->layersMenu->parent(), editor_);

    recorder.clear();
    // Raw touches without settle() make the deferral visible. The icon flips immediately, while
    // the strip keeps its parent until drain(). Closing the strip this way posts nothing.
    touch(1, TouchPhase::began, centreOf(layers));
    touch(1, TouchPhase::ended, centreOf(layers));
    EXPECT_EQ(layers->image(ControlState::normal), ImageAssets::named("icon-layers-close"));
    EXPECT_EQ(editor_->layersMenu->parent(), editor_);
    drain();
    EXPECT_EQ(editor_->layersMenu->parent(), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(MenuBarTest, ShowingTheStripAgainReplacesTheOneOnScreen) {
    auto model = std::make_shared<LayersViewModel>();
    bar().setLayersVisible(true, model);
    drain();
    auto first = editor_->layersMenu;
    // A second show while a strip is on screen builds a new strip. The old one leaves both the
    // controller tree and the view tree, so exactly one strip child remains.
    bar().setLayersVisible(true, model);
    drain();
    EXPECT_NE(editor_->layersMenu, first);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_FALSE(first->viewIfLoaded()->superview());
    int strips = 0;
    for (const auto& child : editor_->children())
        strips += std::dynamic_pointer_cast<LayersMenuViewController>(child) != nullptr;
    EXPECT_EQ(strips, 1);
}

TEST_F(MenuBarTest, BrushPreviewKeepsItsOnScreenSizeWhateverTheZoom) {
    struct Case {
        Menu menu;
        float value;
        double zoom;
        double size; // on screen
    };
    // On-screen sizes come from brushPreviewSize: mix at 0 gives 0.5 and animate at 1 gives 205.
    // At zoom 2 and position 0.5 the on-screen 105 comes from a 52.5-point view scaled by 2.
    for (const Case& c : {Case{Menu::mix, 0.0f, 1, 0.5}, Case{Menu::animate, 1.0f, 1, 205},
                          Case{Menu::animate, 0.5f, 2, 105}}) {
        // The zoom is set before the menu and slider open, so the preview is built against it.
        editor_->canvasZoomView->setTransform(AffineTransform::scale(c.zoom));
        show(c.menu, c.menu == Menu::mix ? mixModel(c.value) : animateModel(c.value));
        tap(centreOf(button("Brush size")));
        auto preview = bar().brushPreview;
        ASSERT_TRUE(preview);
        window_->layoutIfNeeded();
        // The view is sized in canvas units (size / zoom), and its transform scales it back up by
        // the zoom, so the on-screen diameter stays at size. The corner radius is half the width,
        // making a circle, and the shadow radius is a twentieth of the width.
        EXPECT_NEAR(bar().brushPreviewWidth->constant(), c.size / c.zoom, 1e-9);
        EXPECT_NEAR(preview->bounds().width(), c.size / c.zoom, 1e-6);
        EXPECT_NEAR(preview->transform().a, c.zoom, 1e-12);
        EXPECT_NEAR(preview->cornerRadius(), c.size / c.zoom / 2, 1e-9);
        EXPECT_NEAR(preview->shadowRadius(), c.size / c.zoom / 20, 1e-9);
        Point centre = inWindow(preview, preview->bounds().center());
        // The preview's centre sits 100 points above the middle of the editor's view.
        EXPECT_NEAR(centre.y, editor_->view()->bounds().midY() - 100, 1e-6);
        // The cover tap closes the slider, and with it the preview is removed from the view tree.
        tap({20, 100});
        EXPECT_EQ(bar().brushPreview, nullptr);
        EXPECT_EQ(preview->superview(), nullptr);
    }
}

TEST_F(MenuBarTest, BrushPreviewFollowsEachDragStepAndOtherSlidersShowNone) {
    auto model = animateModel(0.5f);
    show(Menu::animate, model);
    tap(centreOf(button("Brush size")));
    auto slider = openPanel<SliderViewController>();
    ASSERT_TRUE(slider);
    std::vector<double> sizes;
    auto token = AppNotification::center()->addObserver(
        UI::animateValueChange, [&](const auto&) { sizes.push_back(bar().brushPreviewWidth->constant()); });
    Point start = centreOf(slider->sliderView.lock());
    drag(start, {start.x, start.y - 40}, 4);
    AppNotification::center()->removeObserver(token);
    ASSERT_FALSE(sizes.empty());
    // On a phone, animate maps a position p to 200·p + 5; for example, p = 1 gives 205. Zoom is 1
    // here, so the constraint equals the on-screen size.
    EXPECT_NEAR(sizes.back(), 200 * model->option("brushSize")->normalValue() + 5, 1e-4);
    // Once the drag is released and the slider closes, the preview is gone.
    EXPECT_EQ(bar().brushPreview, nullptr);

    // Strength and Feather open sliders but no preview.
    for (const char* other : {"Strength", "Feather"}) {
        tap(centreOf(button(other)));
        EXPECT_EQ(bar().brushPreview, nullptr) << other;
        tap({20, 100});
    }
}

TEST_F(MenuBarTest, WithoutAnEditorParentThePreviewExistsUnplacedAndUpdatesSafely) {
    // Made and loaded outside any window or editor.
    auto bare = MenuViewController::make();
    bare->loadViewIfNeeded();
    bare->selectMenu(Menu::mix, false);
    bare->showBrushPreview();
    ASSERT_TRUE(bare->brushPreview);
    EXPECT_FALSE(bare->brushPreview->superview());
    bare->updateBrushPreview();
    // No model has been set here, so the size falls back to 1, as brushPreviewSize does for a
    // missing value, and the radius is 0.5.
    EXPECT_DOUBLE_EQ(bare->brushPreview->cornerRadius(), 0.5);
    bare->hideBrushPreview();
    EXPECT_EQ(bare->brushPreview, nullptr);
    EXPECT_TRUE(bare->currentMenu->editorViewController.expired());
}

} // namespace
} // namespace editor_testing
