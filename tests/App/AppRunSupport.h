#pragma once

// The app started as `scripts/run` starts it (headless, phone-sized, on the GPU) and driven through its
// window with touches; snapshots go to a folder under the test output.
#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

#include "App/AppDelegate.h"
#include "App/ViewController.h"
#include "AppTestSupport.h"
#include "Editor/EditorViewController.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersExtendedOption.h"
#include "HomeProjects/HomeButton.h"
#include "HomeProjects/HomeProjectNewView.h"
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
        quit();
        ui::ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
    }

    // One run of the app, as `scripts/run` starts it (headless, phone-sized).
    void start() {
        apptest::resetAppState();
        delegate = AppDelegate::make(apptest::headlessOptions(2));
        ASSERT_TRUE(ui::Application::shared().launch(delegate));
        settle(1);
        root = std::dynamic_pointer_cast<ViewController>(delegate->window()->rootViewController());
        ASSERT_TRUE(root);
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
        settle(0.1);
    }
    void snapshot(const std::string& name) {
        delegate->window()->setNeedsRedraw();
        settle(0.2);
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
        settle(0.5);
        auto panel = browser->sourceView.lock();
        if (!panel)
            return nullptr;
        tap(panel->tiles()[3]);
        auto crop = presented<CropViewController>();
        if (!crop)
            return nullptr;
        settle(1);
        tap(findButton(crop->view(), "Done"));
        waitFor([&] { return child<EditorViewController>() != nullptr; });
        settle(2);
        return child<EditorViewController>();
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
