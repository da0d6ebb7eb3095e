/*
 * Drives the shared Application through launch and the window's focus, minimise, restore and close
 * events, and checks the order of delegate callbacks against a recorded log. A second test checks
 * which addresses Application::open lets through to URLOpener, with the opener replaced by a
 * recording handler for the test. The application is a single shared object, so the fixture resets
 * it after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/FeedbackGenerators.h"
#include "platform/ui/containers/URLOpener.h"

namespace quorbel::ui {
namespace {

// Appends one word per callback, in call order. Returning true from launch and openURL lets the
// application carry on. window() hands back shownWindow so the application can make that window
// key.
class RecordingDelegate : public ApplicationDelegate {
public:
    std::vector<std::string> log;
    std::shared_ptr<Window> shownWindow;
    bool didFinishLaunching(Application&) override {
        log.push_back("launch");
        return true;
    }
    void willResignActive(Application&) override { log.push_back("resign"); }
    void didEnterBackground(Application&) override { log.push_back("background"); }
    void willEnterForeground(Application&) override { log.push_back("foreground"); }
    void didBecomeActive(Application&) override { log.push_back("active"); }
    void willTerminate(Application&) override { log.push_back("terminate"); }
    bool openURL(Application&, const std::string& url) override {
        log.push_back("open " + url);
        return true;
    }
    std::shared_ptr<Window> window() const override { return shownWindow; }
};

class UiApplicationTest : public testing::UiTest {
protected:
    // Application::shared() outlives each test, so state such as isTerminating has to be cleared
    // before the base fixture tears down the window.
    void TearDown() override {
        Application::shared().resetForTesting();
        UiTest::TearDown();
    }
};

TEST_F(UiApplicationTest, ClosingTheWindowBackgroundsBeforeTerminating) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->shownWindow = window_;
    auto& app = Application::shared();
    // The launch URL is delivered through openURL only after the app becomes active, as the
    // expected log shows.
    ASSERT_TRUE(app.launch(delegate, {"quorbel://open?x=1"}));
    EXPECT_TRUE(window_->isKeyWindow());
    EXPECT_EQ(app.keyWindow(), window_);

    // Focus lost gives resign and focus gained gives active. Minimise adds background after
    // resign, and restore gives foreground then active. Close runs resign, background, terminate.
    window_->onFocusLost();
    window_->onFocusGained();
    window_->onMinimize();
    window_->onRestore();
    window_->onCloseRequest();
    window_->onCloseRequest(); // a second close changes nothing
    EXPECT_EQ(delegate->log, (std::vector<std::string>{
                                 "launch", "active", "open quorbel://open?x=1", "resign", "active", "resign",
                                 "background", "foreground", "active", "resign", "background", "terminate"}));
    EXPECT_TRUE(app.isTerminating());
}

TEST_F(UiApplicationTest, OpensOnlyWebAddressesAndHapticsAreSilent) {
    auto& app = Application::shared();
    EXPECT_FALSE(app.open("file:///etc/passwd"));
    EXPECT_FALSE(app.open("; rm -rf /"));
    // Web links reach the shared opener whole; mail links and links with spaces never leave the app.
    std::vector<std::string> opened;
    URLOpener::setHandlerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(app.open("https://example.org/a?b=1"));
    EXPECT_FALSE(app.open("mailto:someone@example.org"));
    EXPECT_FALSE(app.open("https://example.org/a b"));
    // Clearing the handler puts the default opener back so later tests do not write into this
    // test's local vector.
    URLOpener::setHandlerForTesting(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b=1"}));
    // These calls give nothing to check here; the test only requires that they return.
    NotificationFeedbackGenerator().notificationOccurred(NotificationFeedbackGenerator::FeedbackType::error);
    SelectionFeedbackGenerator().selectionChanged();
    ImpactFeedbackGenerator().impactOccurred();
}

} // namespace
} // namespace quorbel::ui
