// The product from first start, driven through the real window with touches: new project from Blank,
// the editor, closing, the browser showing it, and starting again.
#include <gtest/gtest.h>

#include "AppRunSupport.h"

using namespace quorbel;
using apptest::findButton;

namespace {

class JourneyTest : public apptest::AppRunTest {
protected:
    JourneyTest() : AppRunTest("journey") {}
};

TEST_F(JourneyTest, BlankProjectThroughTheEditorAndBackAcrossRestarts) {
    // First start: the empty browser.
    start();
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->noProjectsView);
    snapshot("1-first-start.png");

    // New project → Blank → the crop screen → Done → the editor on a new project.
    tap(browser->newView.lock());
    settle(0.5);
    auto panel = browser->sourceView.lock();
    ASSERT_TRUE(panel);
    tap(panel->tiles()[3]);
    settle(1);
    auto crop = std::dynamic_pointer_cast<CropViewController>(topPresented());
    ASSERT_TRUE(crop);
    snapshot("2-crop.png");
    tap(findButton(crop->view(), "Done"));
    ASSERT_TRUE(waitFor([&] { return child<EditorViewController>() != nullptr; }, 10));
    settle(2);
    auto editor = child<EditorViewController>();
    EXPECT_FALSE(child<HomeProjectsViewController>()) << "the browser goes when a project is created";
    ASSERT_TRUE(root->projectController);
    auto openedKey = foundation::UserDefaults::standard()->string(AppShell::opendProjectUUIDKey);
    ASSERT_TRUE(openedKey);
    snapshot("3-editor.png");

    // Quitting with the editor open keeps the project, and the next start opens it straight away.
    quit();
    start();
    ASSERT_TRUE(waitFor([&] { return child<EditorViewController>() != nullptr; }, 5));
    EXPECT_FALSE(child<HomeProjectsViewController>());
    settle(2);

    // Close: the editor saves, a fresh browser shows the project.
    tap(findButton(child<EditorViewController>()->view(), "Close"));
    ASSERT_TRUE(waitFor([&] { return child<HomeProjectsViewController>() != nullptr; }, 10));
    settle(1.5);
    browser = child<HomeProjectsViewController>();
    EXPECT_FALSE(root->projectController);
    ASSERT_EQ(browser->projects.size(), 1u);
    EXPECT_EQ(browser->projects[0]->id()->uuidString(), *openedKey);
    snapshot("4-browser-after-close.png");

    // A start after closing shows the browser, not the editor.
    quit();
    start();
    EXPECT_TRUE(child<HomeProjectsViewController>());
    EXPECT_FALSE(child<EditorViewController>());
    EXPECT_EQ(child<HomeProjectsViewController>()->projects.size(), 1u);
}

} // namespace
