/*
 * Checks where the per-layer menu opened from the selected cell of the layers strip is placed, at
 * several phone widths and across a live window resize. SetUp builds a LayersViewModel of three
 * small coloured layers and selects the last one added. openEditor then sizes the screen and a
 * headless window together, embeds a fresh editor, and opens the strip on that model. Each test
 * taps the selected cell, finds the menu wherever it is presented, and checks that every part lies
 * inside the window and sits beside the cell. closeEditor releases everything in a set order, and
 * TearDown restores the shared screen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Editor/EditorViewController.h"
#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "GpuUiTestSupport.h"
#include "Model/LayersViewModel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/assets/ImageAssets.h"

namespace quorbel::ui::testing {
namespace {

// The editor screen in a phone window of a given width, with its layers strip open on three layers, the
// top one selected, so that a tap on the selected cell opens the per-layer menu beside it.
class LayerMenuPlacementTest : public GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        // Points image assets at the app's resources so the menu rows can load their icons.
        ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
        model_ = std::make_shared<LayersViewModel>();
        const graphics::Rgba8 colours[] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}};
        for (int i = 0; i < 3; ++i) {
            foundation::UUID id;
            model_->layers.insert(std::make_shared<LayersViewModel::Layer>(
                graphics::Image::filled(8, 8, colours[i]), id, i + 1.0, true, false));
            // Each pass makes a fresh id, so after the loop top_ holds the third layer, the one
            // the strip shows in its first cell.
            top_ = id;
        }
        model_->selectedLayerID = top_;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            closeEditor();
            // The screen is process-wide and openEditor reconfigures it, so it is put back to its
            // size and scale from before the test.
            Screen::main().configure(screenAtStart_.size, screenScaleAtStart_);
        }
        GpuUiTest::TearDown();
    }

    void closeEditor() {
        if (!editor_)
            return;
        advance(1.0);
        // The editor is paused, then the test waits and drains, and only after that is the window
        // cleared, so no frame completion arrives after the window is gone.
        editor_->pause();
        // No frame may still be in flight when the window goes: its completion posts to the main queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        drain();
        window_->setRootViewController(nullptr);
        editor_.reset();
        root_.reset();
        // A second drain runs whatever the release of the editor and root posted.
        drain();
    }
    void openEditor(Size size) {
        closeEditor();
        // Screen and window get the same size at scale 2, so code that reads either one sees the
        // same phone.
        Screen::main().configure(size, 2);
        openHeadlessWindow(size, 2);
        root_ = std::make_shared<ViewController>();
        window_->setRootViewController(root_);
        editor_ = EditorViewController::make();
        root_->addChild(editor_);
        root_->view()->addSubview(editor_->view());
        editor_->view()->setFrame(root_->view()->bounds());
        // Lets the editor follow the window when the resize test changes the window's width.
        editor_->view()->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                             AutoresizingMask::flexibleHeight);
        editor_->setupCanvas(1080, 1920);
        editor_->showLayersMenu(true, model_);
        settle();
    }
    void settle() {
        advance(1.0);
        drain();
        window_->layoutIfNeeded();
    }
    void tap(Point at) {
        touch(1, TouchPhase::began, at);
        advance(0.05);
        touch(1, TouchPhase::ended, at);
        settle();
    }
    std::shared_ptr<View> selectedCell() {
        window_->layoutIfNeeded();
        auto strip = editor_->layersMenu;
        // Item 0 is the selected top layer.
        return strip ? strip->collectionView.lock()->cellForItem({0, 0}) : nullptr;
    }
    std::shared_ptr<LayersExtendedMenuViewController> openMenu() {
        auto cell = selectedCell();
        if (!cell)
            return nullptr;
        tap(cell->convert(cell->bounds().center(), nullptr));
        return presentedMenu();
    }
    // The menu whichever controller presents it (the editor is a child of the window's root).
    std::shared_ptr<LayersExtendedMenuViewController> presentedMenu() const {
        // Walks down the presentation chain from the root, since the editor is only a child and
        // the menu may be presented above it. The editor's own presented controller is the
        // fallback.
        for (auto vc = root_->presentedViewController(); vc; vc = vc->presentedViewController())
            if (auto menu = std::dynamic_pointer_cast<LayersExtendedMenuViewController>(vc))
                return menu;
        return std::dynamic_pointer_cast<LayersExtendedMenuViewController>(
            editor_->presentedViewController());
    }

    // Each of `views` lies wholly inside the window, in window coordinates.
    void expectInsideWindow(const std::vector<std::shared_ptr<View>>& views, const std::string& what) {
        window_->layoutIfNeeded();
        const Rect bounds = window_->bounds();
        for (const auto& view : views) {
            const Rect frame = view->convert(view->bounds(), nullptr);
            EXPECT_TRUE(frame.minX() >= bounds.minX() && frame.maxX() <= bounds.maxX() &&
                        frame.minY() >= bounds.minY() && frame.maxY() <= bounds.maxY())
                << what << ": a part at (" << frame.minX() << ", " << frame.minY() << ") to (" << frame.maxX()
                << ", " << frame.maxY() << ") in a window of " << bounds.width() << " x " << bounds.height();
        }
    }
    // The whole menu stands left of its cell, 3 points away and 25 above the cell's middle, or as close to
    // that as the window's 8-point margin allows.
    void expectBesideItsCell(LayersExtendedMenuViewController& menu) {
        window_->layoutIfNeeded();
        auto cell = selectedCell();
        ASSERT_TRUE(cell);
        const Rect source = cell->convert(cell->bounds(), nullptr);
        const Rect frame = menu.view()->convert(menu.view()->bounds(), nullptr);
        EXPECT_EQ(frame.size, (Size{260, 70})) << "the window has room for the whole menu";
        // The menu's right edge is 3 points left of the cell, but never less than 268 (an 8-point
        // margin plus the 260-point width). If the cell starts at x = 240, then 237 is below 268,
        // so maxX is 268 and minX is 8.
        EXPECT_NEAR(frame.maxX(), std::max(source.minX() - 3, 8.0 + 260), 1e-6);
        EXPECT_NEAR(frame.minY(), source.midY() - 25, 1e-6);
    }
    // The menu's view and every row with its icon and title.
    static std::vector<std::shared_ptr<View>> menuParts(LayersExtendedMenuViewController& menu) {
        std::vector<std::shared_ptr<View>> parts{menu.view()};
        for (const auto& v : menu.stackView.lock()->arrangedSubviews()) {
            parts.push_back(v);
            if (auto row = std::dynamic_pointer_cast<LayersExtendedOption>(v)) {
                parts.push_back(row->imageView());
                parts.push_back(row->titleView());
            }
        }
        return parts;
    }

    const Rect screenAtStart_ = Screen::main().bounds();
    const double screenScaleAtStart_ = Screen::main().scale();
    foundation::UUID top_;
    std::shared_ptr<LayersViewModel> model_;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<EditorViewController> editor_;
};

TEST_F(LayerMenuPlacementTest, TheLayerMenuAndItsRowsLieInsideTheWindowAtEveryPhoneWidth) {
    for (const double width : {320.0, 375.0, 430.0}) {
        SCOPED_TRACE(::testing::Message() << width << " points wide");
        openEditor({width, 667});
        auto menu = openMenu();
        ASSERT_TRUE(menu) << "the selected cell opened no menu";
        const auto parts = menuParts(*menu);
        // 13 parts means the menu view plus four rows, each counted with its icon and title.
        ASSERT_EQ(parts.size(), 13u);
        expectInsideWindow(parts, "menu");
        expectBesideItsCell(*menu);
    }
}

TEST_F(LayerMenuPlacementTest, TheLayerMenuFollowsItsCellInsideTheWindowWhenTheWindowIsResized) {
    openEditor({430, 667});
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    for (const double width : {320.0, 430.0}) {
        SCOPED_TRACE(::testing::Message() << "resized to " << width << " points wide");
        // The same menu object must survive each resize and be placed again beside the moved cell.
        transitionWindowToSize(*window_, {width, 667});
        settle();
        ASSERT_EQ(presentedMenu(), menu) << "the resize closed the menu";
        expectInsideWindow(menuParts(*menu), "after the resize");
        expectBesideItsCell(*menu);
    }
}

} // namespace
} // namespace quorbel::ui::testing
