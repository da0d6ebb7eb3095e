#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/WebView.h"
#include "tests/web/WebEngineTestSupport.h"

using namespace quorbel;
using namespace quorbel::web;
using namespace quorbel::web::testing;

namespace {

using Clock = std::chrono::steady_clock;

// Far above a normal quit (tens of milliseconds) and well under a hang, for a machine under load.
constexpr auto quitBound = std::chrono::seconds(3);
// Time for a killed process to be seen as ended after the app let go of it.
constexpr auto endGrace = std::chrono::milliseconds(1500);

class WebEngineQuitTest : public WebEngineTest {
protected:
    void SetUp() override {
        WebEngineTest::SetUp();
        // A page that never answers, one that stops after its first bytes, one whose image never comes and
        // one that trickles in for a minute: the stages of a load a quit may land in. The server lets go of
        // each by itself when it stops.
        server_.serveDelayedText("/silent", "<p>late</p>", "text/html", 60'000);
        server_.serveStalled("/stalled", 64 * 1024, std::vector<std::uint8_t>(1024, ' '));
        server_.serveText("/page", "<html><body><p>help</p><img src='/stalled'></body></html>", "text/html");
        server_.serveTrickle("/trickle", std::vector<std::uint8_t>(600 * 1024, ' '), 1024, 100, false);
    }

    // Loads `path` in `view` and runs the loop until the server has been asked for `awaited`.
    void startLoading(WebView& view, const std::string& path, const std::string& awaited) {
        const auto asked = server_.requestCount(awaited);
        ASSERT_TRUE(view.load(server_.url(path)));
        ASSERT_TRUE(runUntil([&] { return server_.requestCount(awaited) > asked; }))
            << "the page was never asked";
    }
};

TEST_F(WebEngineQuitTest, AQuitWhileAPageLoadsEndsWithinSecondsAndLeavesNoEngineProcess) {
    struct Stage {
        const char* path;
        // Empty: the quit comes right after the load starts, while the page's process is still starting.
        const char* awaited;
    } stages[] = {
        {"/silent", ""},       {"/silent", "/silent"},   {"/stalled", "/stalled"},
        {"/page", "/stalled"}, {"/trickle", "/trickle"},
    };
    for (const auto& stage : stages) {
        SCOPED_TRACE(std::string(stage.path) + " awaiting " + stage.awaited);
        auto view = WebView::make({0, 0, 320, 240});
        window_->addSubview(view);
        if (*stage.awaited)
            startLoading(*view, stage.path, stage.awaited);
        else
            ASSERT_TRUE(view->load(server_.url(stage.path)));
        ASSERT_FALSE(runningEngineProcesses().empty());

        // The app's end: every engine stops, then the window's views go.
        const auto start = Clock::now();
        WebView::stopAllEngines();
        view->removeFromSuperview();
        view.reset();
        const auto took = Clock::now() - start;
        EXPECT_LT(took, quitBound) << std::chrono::duration<double>(took).count() << " s";
        EXPECT_TRUE(engineProcessesEndWithin(endGrace)) << describe(runningEngineProcesses());
    }
}

TEST_F(WebEngineQuitTest, StoppingEveryEngineReachesAViewNoWindowHolds) {
    auto held = WebView::make({0, 0, 320, 240});
    startLoading(*held, "/page", "/stalled");
    ASSERT_TRUE(held->isLoading());

    const auto start = Clock::now();
    WebView::stopAllEngines();
    EXPECT_FALSE(held->isLoading());
    // Its engine is gone: a script gets its empty answer at once instead of waiting for a page.
    bool answered = false;
    held->evaluateJavaScript("1", [&](std::optional<nlohmann::json> value) {
        answered = true;
        EXPECT_FALSE(value);
    });
    EXPECT_TRUE(answered);
    held.reset();
    EXPECT_LT(Clock::now() - start, quitBound);
    EXPECT_TRUE(engineProcessesEndWithin(endGrace)) << describe(runningEngineProcesses());
}

} // namespace
