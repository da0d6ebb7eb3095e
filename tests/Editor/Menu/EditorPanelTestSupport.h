/*
 * Shared fixtures for the editor menu tests. A headless 375×667 window at scale 2 hosts FakeEditor
 * as its root controller. On load, FakeEditor lays out a canvas area under a 60-point top bar and
 * a bottom container of the menu bar's height, then embeds a real MenuViewController in that
 * container. EditorPanelTest feeds touches through the window and advances time, settling after
 * each gesture; ToolMenuTest adds selecting a tool menu, finding its buttons by caption, and
 * finding an opened panel among the editor's children. The model builders supply the option tables
 * each menu reads, and NotificationRecorder captures posts for as long as it lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Editor/Layers/LayersMenuViewController.h"
#include "Editor/Menu/EditorPanelHost.h"
#include "Editor/Menu/MenuViewController.h"
#include "Editor/Menu/ToolMenuViewController.h"
#include "GpuUiTestSupport.h"
#include "Model/AppNotification.h"
#include "Model/MenuViewModel.h"
#include "platform/ui/Window.h"

namespace editor_testing {

using namespace quorbel::ui;

// A stand-in for the editor screen: a canvas area whose container view carries the zoom, the bottom
// container holding the real menu bar, and the layers strip shown above the bar's layers button.
class FakeEditor : public ViewController, public EditorPanelHost, public MenuViewControllerDelegate {
public:
    static constexpr double kTopBar = 60;

    std::shared_ptr<View> canvasHost;
    std::shared_ptr<View> canvasZoomView;
    std::shared_ptr<View> bottomContainer;
    std::shared_ptr<MenuViewController> menu;
    std::shared_ptr<LayersMenuViewController> layersMenu;
    // When false, both canvas accessors return null, so menu code can be run with no canvas to
    // place things on.
    bool hasCanvas = true;
    // Counts every showLayersMenu call, including hide requests and calls with no model.
    int showLayersCalls = 0;

    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(Color::white(0.05));
        Rect b = root->bounds();
        // The canvas area fills the gap between the top bar and the menu bar. In the 667-point
        // window it starts at y = 60 and is 667 − 60 − kBarHeight high.
        canvasHost = std::make_shared<View>(
            Rect{0, kTopBar, b.width(), b.height() - kTopBar - MenuViewController::kBarHeight});
        canvasHost->setBackgroundColor(Color::white(0.12));
        // The zoom view fills the host and is the view tests give a scale transform. The host
        // itself stays untransformed.
        canvasZoomView = std::make_shared<View>(canvasHost->bounds());
        canvasHost->addSubview(canvasZoomView);
        bottomContainer = std::make_shared<View>(
            Rect{0, b.height() - MenuViewController::kBarHeight, b.width(), MenuViewController::kBarHeight});
        root->addSubview(canvasHost);
        root->addSubview(bottomContainer);
        menu = MenuViewController::make();
        // Child containment runs in this order: willMove, addChild, frame and add the view, then
        // didMove. shared_from_this requires the editor to be owned by a shared_ptr before its
        // view loads, which SetUp ensures.
        menu->delegate = std::dynamic_pointer_cast<MenuViewControllerDelegate>(shared_from_this());
        menu->willMove(shared_from_this());
        addChild(menu);
        menu->view()->setFrame(bottomContainer->bounds());
        bottomContainer->addSubview(menu->view());
        menu->didMove(shared_from_this());
    }

    std::shared_ptr<View> canvasHostView() const override { return hasCanvas ? canvasHost : nullptr; }
    std::shared_ptr<View> canvasContainer() const override { return hasCanvas ? canvasZoomView : nullptr; }

    void showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) override {
        ++showLayersCalls;
        // Hiding detaches whatever strip is held. Showing with a null model does nothing beyond
        // the counted call.
        if (!visible) {
            LayersMenuViewController::detach(layersMenu);
            return;
        }
        if (!viewModel)
            return;
        // A new strip is built on every show, and the previous one is passed to embed. The
        // replacement test shows the previous strip ends up detached. The field is updated only
        // after embedding.
        auto strip = LayersMenuViewController::make();
        strip->viewModel = viewModel;
        LayersMenuViewController::embed(strip, shared_from_this(), layersMenu, menu->layersButton.lock(),
                                        canvasHost);
        layersMenu = strip;
    }
};

// Menu models with the option tables of the layer settings: ranges and positions as stored.
inline std::shared_ptr<MenuViewModel::Option> option(int min, int max, float normal, bool on = false) {
    // min and max set the option's range; normal is its position within that range, from 0 to 1;
    // on sets the toggle state.
    auto o = std::make_shared<MenuViewModel::Option>(min, max, normal);
    o->setIsOn(on);
    return o;
}
// The brush argument sets the brush size position, which the brush preview tests vary.
inline std::shared_ptr<MenuViewModel> animateModel(float brush = 0.5f) {
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{{"animate", option(0, 1, 0, true)},
                                                                  {"stop", option(0, 1, 0, false)},
                                                                  {"brushSize", option(0, 100, brush)},
                                                                  {"strength", option(0, 100, 0.5f)},
                                                                  {"feather", option(0, 100, 0.5f)},
                                                                  {"speed", option(1, 5, 0.5f)}});
}
inline std::shared_ptr<MenuViewModel> mixModel(float brush = 0.5f) {
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{{"erase", option(0, 1, 0, true)},
                                                                  {"fill", option(0, 1, 0, false)},
                                                                  {"brushSize", option(0, 100, brush)},
                                                                  {"opacity", option(0, 100, 1)},
                                                                  {"feather", option(0, 100, 0.3f)}});
}
// Blending selects its mode through the index, not the value. Hue's position maps onto 0–360, so
// the default 0.5 reads as 180.
inline std::shared_ptr<MenuViewModel> adjustModel(int blending = 0, float hue = 0.5f) {
    auto blend = option(0, 1, 0);
    blend->setIndex(blending);
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{{"blending", blend},
                                                                  {"hue", option(0, 360, hue)},
                                                                  {"opacity", option(0, 100, 1)},
                                                                  {"contrast", option(-100, 100, 0.25f)},
                                                                  {"brightness", option(-100, 100, 0.5f)},
                                                                  {"saturation", option(-100, 100, 0.5f)}});
}

// Every application notification posted while it lives, in order.
class NotificationRecorder {
public:
    struct Entry {
        std::string name;
        // Stored as std::any so a test can any_cast it to whatever each notification carries, such
        // as int, bool or the model pointer.
        std::any object;
    };
    NotificationRecorder() {
        token_ =
            AppNotification::center()->addObserver("", [this](const quorbel::foundation::Notification& n) {
                entries.push_back({n.name, n.object});
            });
    }
    // Unregistering here stops later posts from writing into a destroyed recorder through the
    // captured this.
    ~NotificationRecorder() { AppNotification::center()->removeObserver(token_); }
    // Copying is deleted because the callback writes through the captured this and the destructor
    // removes the single token. A copy would record nothing and would remove that token a second
    // time.
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    int count(const std::string& name) const {
        int n = 0;
        for (const auto& e : entries)
            n += e.name == name;
        return n;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.name);
        return out;
    }
    void clear() { entries.clear(); }

    std::vector<Entry> entries;

private:
    quorbel::foundation::ObserverToken token_;
};

// A phone-sized headless window holding a FakeEditor; fingers are played through the window's real touch
// path.
class EditorPanelTest : public quorbel::ui::testing::GpuUiTest {
protected:
    void SetUp() override {
        quorbel::ui::testing::GpuUiTest::SetUp();
        // If the GPU base fixture skips the test, no window or editor is built. A skip in SetUp
        // also stops the test body from running.
        if (IsSkipped())
            return;
        WindowOptions options;
        options.headless = true;
        options.size = Size{375, 667};
        // A phone-sized layout at 375×667 points with 2 pixels per point.
        options.scale = 2;
        window_ = Window::make(options);
        editor_ = std::make_shared<FakeEditor>();
        window_->setRootViewController(editor_);
        // Gives every view its frame before any test reads positions or taps.
        window_->layoutIfNeeded();
    }
    void TearDown() override {
        editor_.reset();
        quorbel::ui::testing::GpuUiTest::TearDown();
    }

    // A point of `view` (its own coordinates) in window coordinates.
    static Point inWindow(const std::shared_ptr<View>& view, Point local) {
        // Passing nullptr converts to window coordinates, which is the space touch() takes.
        return view->convert(local, nullptr);
    }
    static Point centreOf(const std::shared_ptr<View>& view) {
        return inWindow(view, view->bounds().center());
    }

    void tap(Point at) {
        // Finger 1 goes down and comes up at the same point 0.05 s later. settle() then lets any
        // close, post or commit the tap causes finish.
        touch(1, TouchPhase::began, at);
        advance(0.05);
        touch(1, TouchPhase::ended, at);
        settle();
    }
    // A finger drag in `steps` moves; `holdFirst` keeps the finger still first (a long press).
    void drag(Point from, Point to, int steps, double holdFirst = 0) {
        touch(1, TouchPhase::began, from);
        if (holdFirst > 0)
            advance(holdFirst);
        for (int i = 1; i <= steps; ++i) {
            // Step i lands at fraction i/steps of the way, so the last move is exactly on `to`.
            // For example, 4 steps from y 300 to 260 move to 290, 280, 270 and 260, each 0.016 s
            // apart, before the release at `to`.
            double t = static_cast<double>(i) / steps;
            advance(0.016);
            touch(1, TouchPhase::moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        advance(0.016);
        touch(1, TouchPhase::ended, to);
        settle();
    }
    // Runs animations, transitions and queued work to their end.
    void settle() {
        // Long enough for a dismissal and a presentation queued behind it.
        advance(1.0);
        // After time has advanced, queued work runs and a final layout pass updates the frames
        // tests will read.
        drain();
        window_->layoutIfNeeded();
    }

    std::shared_ptr<FakeEditor> editor_;
};

} // namespace editor_testing

namespace editor_testing {

// An editor with its menu bar showing one of the tool menus and a model in it.
class ToolMenuTest : public EditorPanelTest {
protected:
    std::shared_ptr<ToolMenuViewController> show(MenuBar::Menu kind,
                                                 const std::shared_ptr<MenuViewModel>& model) {
        // The flag is passed straight to selectMenu. The model is installed and the buttons
        // refreshed only when one is given; otherwise the menu keeps its own model.
        editor_->menu->selectMenu(kind, false);
        if (model) {
            editor_->menu->setCurrentMenuModel(model);
            editor_->menu->updateCurrentMenuButtons(model);
        }
        window_->layoutIfNeeded();
        // Null when the current menu is not a ToolMenuViewController.
        return std::dynamic_pointer_cast<ToolMenuViewController>(editor_->menu->currentMenu);
    }
    std::shared_ptr<MenuButton> button(const std::string& caption) const {
        auto menu = editor_->menu->currentMenu;
        // Matches the caption shown under each button; the first match wins.
        for (const auto& b : menu->menuButtons) {
            if (b->bottomLabel()->text() != caption)
                continue;
            // Scrolled into view, so a finger can reach it.
            menu->scrollView->scrollRectToVisible(b->frame(), false);
            window_->layoutIfNeeded();
            return b;
        }
        // A missing caption is a non-fatal failure and returns null. Callers only pass captions
        // the shown menu has.
        ADD_FAILURE() << "no button " << caption;
        return nullptr;
    }
    template <class Panel> std::shared_ptr<Panel> openPanel() const {
        // Returns the first editor child of the requested type, or null. A panel that has already
        // closed is no longer a child, so it is not found.
        for (const auto& child : editor_->children())
            if (auto panel = std::dynamic_pointer_cast<Panel>(child))
                return panel;
        return nullptr;
    }
};

} // namespace editor_testing
