#pragma once

// The app started as `scripts/run` starts it (headless, phone-sized, on the GPU) and driven through its
// window with touches; snapshots go to a folder under the test output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "App/AppDelegate.h"
#include "App/ViewController.h"
#include "AppTestSupport.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/EditorViewController.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersExtendedOption.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Editor/Menu/MenuViewController.h"
#include "HomeProjects/HomeButton.h"
#include "HomeProjects/HomeProjectNewView.h"
#include "HomeProjects/HomeProjectSourceView.h"
#include "HomeProjects/HomeProjectsViewController.h"
#include "ImageSources/CropViewController.h"
#include "Model/Hosts/AppShell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/controls/Button.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/ui/GpuUiTestSupport.h"

namespace apptest {

using namespace quorbel;

// The first view of type T in the tree under `root`, itself included.
template <class T> std::shared_ptr<T> findView(const std::shared_ptr<ui::View>& root) {
    if (auto typed = std::dynamic_pointer_cast<T>(root))
        return typed;
    for (const auto& child : root->subviews())
        if (auto found = findView<T>(child))
            return found;
    return nullptr;
}

inline std::shared_ptr<ui::Button> findButton(const std::shared_ptr<ui::View>& root,
                                              const std::string& title) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(root);
        button && button->title(ui::ControlState::normal) == title && !button->isHidden())
        return button;
    for (const auto& child : root->subviews())
        if (auto found = findButton(child, title))
            return found;
    return nullptr;
}

class AppRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORBEL_GPU_VALIDATION", "1", 0);
        if (!gpu::Device::systemDefault())
            GTEST_SKIP() << "no Vulkan device";
        ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) /
                                                         "App/resources");
        output = std::filesystem::path(QUORBEL_TEST_OUTPUT) / folder;
        std::filesystem::create_directories(output);
        (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    }
    void TearDown() override {
        const std::weak_ptr<ui::Window> window = delegate ? delegate->window() : nullptr;
        quit();
        ui::ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
        // Once the app has quit, nothing may keep its window, or the GPU objects it draws with stay to the
        // end of the process. Frames still on the GPU let go of it when they complete.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!window.expired() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(window.expired()) << "the window outlives the app that quit";
    }

    // One run of the app, as `scripts/run` starts it (headless, phone-sized).
    void start() {
        apptest::resetAppState();
        delegate = AppDelegate::make(apptest::headlessOptions(2));
        ASSERT_TRUE(ui::Application::shared().launch(delegate));
        ASSERT_TRUE(waitFor([&] {
            root = std::dynamic_pointer_cast<ViewController>(delegate->window()->rootViewController());
            return root && (child<HomeProjectsViewController>() || child<EditorViewController>());
        })) << "the app shows neither the projects browser nor the editor";
        delegate->window()->layoutIfNeeded();
    }
    void quit() {
        if (!delegate)
            return;
        ui::Application::shared().terminate();
        delegate.reset();
        root.reset();
        ui::Application::shared().resetForTesting();
        foundation::RunLoop::main().resetForTesting();
    }
    void settle(double seconds) {
        foundation::RunLoop::main().runUntil([] { return false; }, seconds);
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 120) {
        return foundation::RunLoop::main().runUntil(done, seconds);
    }
    // The topmost presented screen once it is a T and has finished coming in (none when it never does).
    template <class T> std::shared_ptr<T> presented() {
        std::shared_ptr<T> found;
        const bool arrived = waitFor([&] {
            found = std::dynamic_pointer_cast<T>(topPresented());
            return found && !found->isBeingPresented();
        });
        if (arrived)
            return found;
        const auto top = topPresented();
        ADD_FAILURE() << "the screen on top is " << (top ? typeid(*top).name() : "none")
                      << (found ? ", still coming in" : "");
        return nullptr;
    }
    // A finger on the middle of `view` once a touch there would reach it (not while a screen is still
    // sliding in or something covers it).
    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        ui::Point at;
        ASSERT_TRUE(waitFor([&] {
            auto b = view->bounds();
            at = view->convert(ui::Point{b.size.width / 2, b.size.height / 2}, nullptr);
            auto hit = delegate->window()->hitTest(at);
            return hit && hit->isDescendant(view.get());
        })) << "nothing a finger could reach";
        delegate->window()->sendTouches({{1, ui::TouchPhase::began, at}});
        delegate->window()->sendTouches({{1, ui::TouchPhase::ended, at}});
        // One turn for the work the touch queued; whoever looks at its outcome waits for it. (Never "until
        // idle": the editor's display links keep work due on a loaded machine.)
        foundation::RunLoop::main().runOnce();
    }
    // Runs the loop until no animation runs; false when some still do after `seconds`.
    bool animationsEnd(double seconds = 20) {
        return waitFor([] { return !ui::AnimationSystem::shared().hasRunningAnimations(); }, seconds);
    }
    // What the window shows once its animations are over, saved for a person to look at.
    void snapshot(const std::string& name) {
        animationsEnd();
        delegate->window()->setNeedsRedraw();
        auto image = delegate->window()->snapshot();
        ASSERT_TRUE(image);
        ui::testing::savePNG(*image, folder + "/" + name);
    }
    std::shared_ptr<ui::ViewController> topPresented() const {
        std::shared_ptr<ui::ViewController> top;
        for (auto next = root->presentedViewController(); next; next = next->presentedViewController())
            top = next;
        return top;
    }
    // Taps the add-layer menu row with this title.
    void chooseRow(const std::shared_ptr<LayersAddViewController>& menu, const std::string& title) {
        ASSERT_TRUE(menu);
        for (const auto& v : menu->stackView.lock()->arrangedSubviews())
            if (auto row = std::dynamic_pointer_cast<LayersExtendedOption>(v);
                row && row->titleView()->text() == title) {
                tap(row);
                return;
            }
        FAIL() << "no row " << title;
    }
    // New → Blank → Done on the projects browser: a new blank project open in the editor.
    std::shared_ptr<EditorViewController> openBlankProject() {
        auto browser = child<HomeProjectsViewController>();
        if (!browser)
            return nullptr;
        tap(browser->newView.lock());
        auto panel = sourcePanel(*browser);
        if (!panel)
            return nullptr;
        tap(panel->tiles()[3]);
        auto crop = presented<CropViewController>();
        if (!crop)
            return nullptr;
        tap(findButton(crop->view(), "Done"));
        return openedEditor();
    }
    // The browser's panel of new-project sources once New has opened it, with its four tiles.
    std::shared_ptr<HomeProjectSourceView> sourcePanel(HomeProjectsViewController& browser) {
        std::shared_ptr<HomeProjectSourceView> panel;
        if (waitFor([&] { return (panel = browser.sourceView.lock()) && panel->tiles().size() == 4; }))
            return panel;
        ADD_FAILURE() << "New does not show the source tiles";
        return nullptr;
    }
    // The editor once its project is loaded: the menu bar shows a tool menu (set when the layers are
    // loaded) and the canvas has drawn. None, with a failure, when it does not come.
    std::shared_ptr<EditorViewController> loadedEditor() { return editorOnceReady(false); }
    // A new project's editor once it is ready for touches: loaded, and with the layers strip (shown a turn
    // after the layers are loaded) and its add button. None, with a failure, when it does not come.
    std::shared_ptr<EditorViewController> openedEditor() { return editorOnceReady(true); }
    std::shared_ptr<EditorViewController> editorOnceReady(bool withLayersStrip) {
        std::shared_ptr<EditorViewController> editor;
        const bool ready = waitFor([&] {
            editor = child<EditorViewController>();
            return editor && editor->menu && editor->menu->currentMenuKind() && editor->canvas &&
                   editor->canvas->lastFrameRenderTime &&
                   (!withLayersStrip ||
                    (editor->layersMenu && editor->layersMenu->addButtonContainer.lock()));
        });
        if (ready)
            return editor;
        ADD_FAILURE() << (editor ? "the editor never became ready" : "no editor came");
        return nullptr;
    }
    template <class T> std::shared_ptr<T> child() const {
        for (const auto& c : root->children())
            if (auto typed = std::dynamic_pointer_cast<T>(c))
                return typed;
        return nullptr;
    }

    explicit AppRunTest(std::string folder) : folder(std::move(folder)) {}

    std::string folder;
    modeltest::TempHome home;
    std::filesystem::path output;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ViewController> root;
};

} // namespace apptest
