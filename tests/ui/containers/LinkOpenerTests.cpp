#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/URLOpener.h"

namespace quorbel::ui {
namespace {

class LinkOpenerTest : public testing::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        URLOpener::setHandlerForTesting([this](const std::string& url) {
            tried_.push_back(url);
            return false;
        });
    }
    void TearDown() override {
        URLOpener::setHandlerForTesting(nullptr);
        ContainerTest::TearDown();
    }
    std::vector<std::string> tried_;
};

// A link whose opener fails while the sheet it was tapped on closes (the sheet itself, or a screen inside it,
// sliding away or already gone): the notice comes over the screen that stays, and its OK closes it.
TEST_F(LinkOpenerTest, ALinkThatCannotOpenWhileASheetClosesIsToldOnTheScreenThatStays) {
    enum class Closing { sliding, gone };
    struct Case {
        const char* name;
        bool inNavigation;
        Closing closing;
    } cases[] = {
        {"a sheet sliding away", false, Closing::sliding},
        {"a screen in a navigation sheet sliding away", true, Closing::sliding},
        {"a sheet already gone", false, Closing::gone},
        {"a screen in a navigation sheet already gone", true, Closing::gone},
    };
    const std::string link = "https://example.org/review";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tried_.clear();
        auto screen = std::make_shared<ViewController>();
        std::shared_ptr<ViewController> sheet = screen;
        if (c.inNavigation)
            sheet = NavigationController::make(screen);
        root_->present(sheet, true);
        advance(1);
        ASSERT_EQ(root_->presentedViewController(), sheet);

        LinkOpener::open(link, screen);
        if (c.closing == Closing::sliding) {
            sheet->dismiss(true);
            drain();
            ASSERT_EQ(tried_.size(), 1u);
            ASSERT_TRUE(sheet->isBeingDismissed()) << "the opener answered after the sheet had gone";
        } else {
            sheet->dismiss(false);
            sheet.reset();
            screen.reset();
            drain();
            ASSERT_EQ(tried_.size(), 1u);
        }
        advance(1);
        auto notice = std::dynamic_pointer_cast<AlertController>(root_->presentedViewController());
        ASSERT_TRUE(notice) << "no notice over the screen that stays";
        EXPECT_EQ(notice->title, "The link could not be opened");
        EXPECT_NE(notice->message.value_or("").find(link), std::string::npos);
        EXPECT_TRUE(notice->view()->window());
        tap(notice->buttonForAction(notice->actions().front()));
        advance(1);
        EXPECT_EQ(root_->presentedViewController(), nullptr) << "the notice's OK did not close it";
    }
}

// A screen that is part of the window's root gets the notice over it, with nothing closing; and when it has
// been taken out and let go before the opener answers, the root gets it.
TEST_F(LinkOpenerTest, ALinkThatCannotOpenFromAScreenInsideTheRootIsToldOverTheRoot) {
    for (bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "the screen let go" : "the screen stays");
        auto screen = std::make_shared<ViewController>();
        root_->addChild(screen);
        root_->view()->addSubview(screen->view());
        LinkOpener::open("https://example.org/help", screen);
        if (letGo) {
            screen->view()->removeFromSuperview();
            screen->removeFromParent();
            screen.reset();
        }
        advance(1);
        auto notice = std::dynamic_pointer_cast<AlertController>(root_->presentedViewController());
        ASSERT_TRUE(notice) << "no notice";
        EXPECT_EQ(notice->title, "The link could not be opened");
        tap(notice->buttonForAction(notice->actions().front()));
        advance(1);
        EXPECT_EQ(root_->presentedViewController(), nullptr);
    }
}

} // namespace
} // namespace quorbel::ui
