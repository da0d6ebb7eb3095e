/*
 * Tests NavigationController. Push and pop change the stack, which screen's view is in the window,
 * and the bar's title and right button, which follow the top screen; the root screen can't be
 * popped. A hidden bar lets the content start at the top, and setViewControllers replaces the
 * stack and detaches the old screens. The first screen of a presented navigation gets its appear
 * and disappear callbacks in order, and the first of them comes during present itself. The tests
 * use ContainerTest's window and root unchanged.
 */
#include <gtest/gtest.h>

#include "ContainerTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"

namespace quorbel::ui {
namespace {

using NavigationTest = testing::ContainerTest;

TEST_F(NavigationTest, PushAndPopMoveTheStackAndTheBarFollowsTheTop) {
    auto first = std::make_shared<ViewController>();
    first->title = "Pixabay";
    auto nav = NavigationController::make(first);
    root_->present(nav, false);
    layoutAndDrain();
    ASSERT_TRUE(first->view()->window());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Pixabay");
    // With the bar shown, the content starts right below the bar's fixed height.
    EXPECT_DOUBLE_EQ(first->view()->frame().minY(), NavigationBar::kHeight);
    // The screen finds the navigation that holds it through navigationController().
    EXPECT_EQ(navigationController(*first), nav);

    auto second = std::make_shared<ViewController>();
    int closes = 0;
    navigationItem(*second)->setTitle("Help");
    navigationItem(*second)->setRightBarButtonItem(
        BarButtonItem::make("Close", BarButtonItemStyle::plain, [&](BarButtonItem&) { ++closes; }));
    nav->pushViewController(second, true);
    advance(0.5);
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{first, second}));
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_TRUE(second->view()->window());
    // Once the push has finished, only the top screen's view stays in the window.
    EXPECT_FALSE(first->view()->window());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Help");
    tap(nav->navigationBar()->rightButton());
    EXPECT_EQ(closes, 1);

    EXPECT_EQ(nav->popViewController(true), second);
    advance(0.5);
    // With only the root left, pop returns nullptr and leaves the stack as it is.
    EXPECT_EQ(nav->popViewController(true), nullptr); // the root stays
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(first->view()->window());
    EXPECT_FALSE(second->view()->window());
    // A popped screen is taken out of the navigation as a child.
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Pixabay");
}

TEST_F(NavigationTest, HiddenBarGivesTheWholeViewToTheContentAndSetViewControllersReplacesTheStack) {
    auto a = std::make_shared<ViewController>(), b = std::make_shared<ViewController>();
    auto nav = NavigationController::make(a);
    root_->present(nav, false);
    // The bar is hidden before the first layout, so the content's frame starts at y 0.
    nav->setNavigationBarHidden(true, false);
    layoutAndDrain();
    EXPECT_DOUBLE_EQ(a->view()->frame().minY(), 0);
    nav->setViewControllers({b}, false);
    layoutAndDrain();
    EXPECT_EQ(nav->topViewController(), b);
    // Replacing the stack detaches a, and b becomes the top.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(b->view()->window());
}

// The screen at the bottom of a presented navigation appears and disappears with it, also when the
// presentation puts the navigation in the window only after making it appear: what the screen fills in as it
// appears is there from the first frame on.
TEST_F(NavigationTest, TheFirstScreenOfAPresentedNavigationAppearsAndDisappearsWithIt) {
    // Records each appearance callback in the order it arrives.
    class Recording : public ViewController {
    public:
        std::vector<std::string> calls;
        void viewWillAppear(bool) override { calls.push_back("will appear"); }
        void viewDidAppear(bool) override { calls.push_back("did appear"); }
        void viewWillDisappear(bool) override { calls.push_back("will disappear"); }
        void viewDidDisappear(bool) override { calls.push_back("did disappear"); }
    };
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto first = std::make_shared<Recording>();
        root_->present(NavigationController::make(first), animated);
        // This is checked straight after present, before any time is advanced, so "will appear"
        // must come during present itself.
        ASSERT_FALSE(first->calls.empty()) << "it has not appeared as its navigation appears";
        EXPECT_EQ(first->calls.front(), "will appear");
        advance(1);
        // "did appear" comes only after the transition has run.
        EXPECT_EQ(first->calls, (std::vector<std::string>{"will appear", "did appear"}));
        ASSERT_TRUE(first->view()->window());
        // The root dismisses what it presented, which is the navigation, and the first screen gets
        // both disappear callbacks.
        root_->dismiss(animated);
        advance(1);
        EXPECT_EQ(first->calls,
                  (std::vector<std::string>{"will appear", "did appear", "will disappear", "did disappear"}));
        EXPECT_FALSE(first->view()->window());
    }
}

} // namespace
} // namespace quorbel::ui
