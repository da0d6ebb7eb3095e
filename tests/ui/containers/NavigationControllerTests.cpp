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
    EXPECT_DOUBLE_EQ(first->view()->frame().minY(), NavigationBar::kHeight);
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
    EXPECT_FALSE(first->view()->window());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Help");
    tap(nav->navigationBar()->rightButton());
    EXPECT_EQ(closes, 1);

    EXPECT_EQ(nav->popViewController(true), second);
    advance(0.5);
    EXPECT_EQ(nav->popViewController(true), nullptr); // the root stays
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(first->view()->window());
    EXPECT_FALSE(second->view()->window());
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Pixabay");
}

TEST_F(NavigationTest, HiddenBarGivesTheWholeViewToTheContentAndSetViewControllersReplacesTheStack) {
    auto a = std::make_shared<ViewController>(), b = std::make_shared<ViewController>();
    auto nav = NavigationController::make(a);
    root_->present(nav, false);
    nav->setNavigationBarHidden(true, false);
    layoutAndDrain();
    EXPECT_DOUBLE_EQ(a->view()->frame().minY(), 0);
    nav->setViewControllers({b}, false);
    layoutAndDrain();
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(b->view()->window());
}

} // namespace
} // namespace quorbel::ui
