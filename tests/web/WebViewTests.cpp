/*
 * Tests the web layer. Origin parsing and comparison and the navigation allow-list run without a
 * window. Script message routing is checked against a weakly held handler. The WebEngineTest
 * fixture drives a real engine against a loopback server to check main-frame-only messages,
 * blocking of frames from other origins, JavaScript results as JSON, and that page processes end
 * when a view is dropped or all engines are stopped.
 */
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/ui/GpuUiTestSupport.h"
#include "tests/web/WebEngineTestSupport.h"

using namespace quorbel;
using namespace quorbel::web;
using namespace quorbel::web::testing;

namespace {

TEST(SecurityOriginTest, ParsesSchemeHostAndPortAndComparesWithDefaultPorts) {
    // Each row gives a URL and the parts expected from it; a URL that cannot be parsed, or whose
    // port exceeds the 16-bit range (99999), yields an empty protocol and host and port 0.
    struct Case {
        const char* url;
        const char* protocol;
        const char* host;
        std::uint16_t effectivePort;
    } cases[] = {
        {"https://Help.Example.COM/quorbel/app-help", "https", "help.example.com", 443},
        {"http://127.0.0.1:8123/page?x=1", "http", "127.0.0.1", 8123},
        {"http://example.com", "http", "example.com", 80},
        // User information is not the host.
        {"https://help.example.com@evil.test/x", "https", "evil.test", 443},
        {"not a url", "", "", 0},
        {"http://host:99999/", "", "", 0},
    };
    for (const auto& c : cases) {
        auto origin = SecurityOrigin::fromURL(c.url);
        EXPECT_EQ(origin.protocol, c.protocol) << c.url;
        EXPECT_EQ(origin.host, c.host) << c.url;
        // The effective port falls back to the scheme default when none is written: 443 for https,
        // 80 for http.
        EXPECT_EQ(origin.effectivePort(), c.effectivePort) << c.url;
    }
    // Equality compares effective ports, so an explicit :443 on https matches the bare host, while
    // a different scheme never matches.
    EXPECT_EQ(SecurityOrigin::fromURL("https://a.test/x"), SecurityOrigin::fromURL("https://a.test:443/y"));
    EXPECT_FALSE(SecurityOrigin::fromURL("https://a.test/") == SecurityOrigin::fromURL("http://a.test/"));
}

TEST(WebViewNavigationTest, StaysOnTheAllowedOriginOnly) {
    WebViewConfiguration configuration;
    configuration.allowedOrigin = SecurityOrigin::fromURL("https://help.example.com/");
    auto view = WebView::make({0, 0, 100, 100}, configuration);
    // The explicit default port is the same origin, so it is allowed.
    EXPECT_TRUE(view->allowsNavigation("https://help.example.com/quorbel/app-help"));
    EXPECT_TRUE(view->allowsNavigation("https://help.example.com:443/other"));
    EXPECT_FALSE(view->allowsNavigation("http://help.example.com/quorbel/app-help"));
    // The allowed host only appears as a prefix of a longer host here, which is a different
    // origin.
    EXPECT_FALSE(view->allowsNavigation("https://help.example.com.evil.test/"));
    EXPECT_FALSE(view->allowsNavigation("file:///etc/passwd"));
    EXPECT_FALSE(view->allowsNavigation("javascript:alert(1)"));
    // load refuses the same URLs that allowsNavigation rejects and reports it by returning false.
    EXPECT_FALSE(view->load("file:///etc/passwd"));
}

// Keeps a copy of every message delivered, in order, so tests can count and inspect them.
class RecordingHandler : public ScriptMessageHandler {
public:
    void userContentControllerDidReceive(UserContentController&, const ScriptMessage& message) override {
        messages.push_back(message);
    }
    std::vector<ScriptMessage> messages;
};

TEST(UserContentControllerTest, HoldsHandlersWeaklyAndDeliversByName) {
    auto controller = UserContentController::make();
    auto handler = std::make_shared<RecordingHandler>();
    controller->add(handler, "addLayer");
    ScriptMessage message{"addLayer", {{"imageurl", "https://a.test/i.png"}}, {true, "", {}}};
    // deliver returns true only when a live handler is registered under the message's name.
    EXPECT_TRUE(controller->deliver(message));
    EXPECT_FALSE(controller->deliver(ScriptMessage{"other", nullptr, {}}));
    ASSERT_EQ(handler->messages.size(), 1u);
    EXPECT_EQ(handler->messages[0].body["imageurl"], "https://a.test/i.png");

    // The weak pointer observes whether anything besides the test still owns the handler.
    std::weak_ptr<RecordingHandler> weak = handler;
    handler.reset();
    EXPECT_TRUE(weak.expired()) << "the controller must not keep its handler alive";
    // Once the handler is gone, delivery under its name fails and the name is no longer
    // registered.
    EXPECT_FALSE(controller->deliver(message));
    EXPECT_FALSE(controller->hasHandler("addLayer"));
}

TEST_F(WebEngineTest, OnlyTheMainFramePostsAndFramesFromOtherOriginsNeverLoad) {
    // A same-origin child frame tries its own message handler; a frame on another origin ("localhost"
    // instead of "127.0.0.1") must not even load.
    std::string elsewhere = "http://localhost:" + std::to_string(server_.port()) + "/elsewhere";
    server_.serveText(
        "/help",
        "<html><body style='margin:0;background:#3a7bd5'><h1 style='color:white'>Help</h1>"
        "<iframe src='/child'></iframe><iframe src='" +
            elsewhere +
            "'></iframe><script>"
            "window.webkit.messageHandlers.addLayer.postMessage({imageurl:'http://127.0.0.1/a.png'});"
            "</script></body></html>",
        "text/html");
    server_.serveText("/child",
                      "<script>try{window.webkit.messageHandlers.addLayer.postMessage({imageurl:'x'});}"
                      "catch(e){}</script>",
                      "text/html");
    server_.serveText("/elsewhere", "<p>elsewhere</p>", "text/html");
    auto handler = std::make_shared<RecordingHandler>();
    WebViewConfiguration configuration;
    // The handler is registered before the view is made, so the page's script finds
    // messageHandlers.addLayer at load.
    configuration.userContentController->add(handler, "addLayer");
    auto view = WebView::make({0, 0, 320, 240}, configuration);
    window_->addSubview(view);
    ASSERT_TRUE(view->load(server_.url("/help")));
    // Waits both for the main frame's message and for the child frame to be requested, so the
    // child's attempt has at least started.
    ASSERT_TRUE(runUntil([&] { return !handler->messages.empty() && server_.requestCount("/child") > 0; }))
        << "no message from the page";
    ASSERT_TRUE(runUntil([&] { return view->framesReceived() > 0; }));
    // The predicate never holds, so this just runs the loop for the given time (1.0), letting a
    // late child message arrive if it were going to.
    runUntil([] { return false; }, 1.0); // time for the child frame's attempt
    EXPECT_EQ(server_.requestCount("/elsewhere"), 0);

    // Exactly one message means the same-origin child's post was not delivered; its try/catch
    // swallows the failure.
    ASSERT_EQ(handler->messages.size(), 1u);
    const auto& message = handler->messages[0];
    EXPECT_EQ(message.name, "addLayer");
    EXPECT_EQ(message.body["imageurl"], "http://127.0.0.1/a.png");
    EXPECT_TRUE(message.frameInfo.isMainFrame);
    // The recorded origin is the loopback server's origin, not localhost's.
    EXPECT_EQ(message.frameInfo.securityOrigin, SecurityOrigin::fromURL(server_.baseURL()));

    auto frame = view->lastFrame();
    ASSERT_TRUE(frame);
    ui::testing::savePNG(*frame, "web-view-loopback.png");
    // The page's blue background reached our frame (BGRA from the engine, RGBA here).
    const auto* px =
        frame->pixels().data() + (static_cast<std::size_t>(frame->height() - 4) * frame->width() + 300) * 4;
    // Red and blue channels of #3a7bd5, with a tolerance of 6 for colour conversion.
    EXPECT_NEAR(px[0], 0x3a, 6);
    EXPECT_NEAR(px[2], 0xd5, 6);
}

TEST_F(WebEngineTest, AJavaScriptResultComesBackAsJson) {
    server_.serveText("/page", "<html><body>ok</body></html>", "text/html");
    auto view = WebView::make({0, 0, 200, 100});
    window_->addSubview(view);
    ASSERT_TRUE(view->load(server_.url("/page")));
    ASSERT_TRUE(runUntil([&] { return !view->isLoading(); }));
    std::optional<nlohmann::json> result;
    bool done = false;
    // The callback gets the result as JSON, and the object literal's fields come back as keys.
    view->evaluateJavaScript("({sum: 1 + 2, text: document.body.textContent})", [&](auto value) {
        result = value;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["sum"], 3);
    EXPECT_EQ((*result)["text"], "ok");
}

// Our children running the engine's page process, not yet ended.
std::set<pid_t> runningPageProcesses() {
    // Keeps only the engine processes named WPEWebProcess.
    std::set<pid_t> found;
    for (const auto& [pid, name] : runningEngineProcesses())
        if (name == "WPEWebProcess")
            found.insert(pid);
    return found;
}

TEST_F(WebEngineTest, AViewLetGoInTheMiddleOfALoadHasEndedItsPageProcess) {
    // Stages of a load the app may be quit in: the load just started (its page process still starting),
    // the page asked for, half of it read, a part of it never coming.
    server_.serveStalled("/stalled", 4096, std::vector<std::uint8_t>(1024, ' '));
    // A 64 KiB page delivered slowly, so the view is dropped while it is only partly read.
    std::vector<std::uint8_t> page(64 * 1024, ' ');
    server_.serveTrickle("/trickle", page, 1024, 20);
    server_.serveText("/page", "<html><body><img src='/stalled'></body></html>", "text/html");
    // The empty path is the case where the view is dropped right after load, without waiting for
    // any request to reach the server.
    for (const char* path : {"", "/stalled", "/trickle", "/page"}) {
        SCOPED_TRACE(path);
        auto view = WebView::make({0, 0, 200, 100});
        window_->addSubview(view);
        if (*path) {
            ASSERT_TRUE(view->load(server_.url(path)));
            ASSERT_TRUE(runUntil([&] { return server_.requestCount(path) > 0; }));
        } else {
            ASSERT_TRUE(view->load(server_.url("/stalled")));
        }
        // Snapshot taken before the view is released; a page process must already exist, or the
        // test would prove nothing.
        const auto pageProcesses = runningPageProcesses();
        ASSERT_FALSE(pageProcesses.empty());
        const auto start = std::chrono::steady_clock::now();
        view->removeFromSuperview();
        view.reset();
        // Dropping the view must not block for long, even with a response that never finishes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        const auto running = runningPageProcesses();
        // Every page process seen before the release must be gone, including any left over from an
        // earlier round.
        for (pid_t pid : pageProcesses)
            EXPECT_EQ(running.count(pid), 0u) << "process " << pid << " still runs";
    }
    // At the app's end a screen may still hold its view: stopping every engine ends the page anyway.
    auto held = WebView::make({0, 0, 200, 100});
    window_->addSubview(held);
    // /page was already requested in the loop, so the wait below compares against this count.
    const auto asked = server_.requestCount("/page");
    ASSERT_TRUE(held->load(server_.url("/page")));
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/page") > asked; }));
    const auto pageProcesses = runningPageProcesses();
    // Ends page processes even though the held view is still alive and in a window.
    WebView::stopAllEngines();
    const auto running = runningPageProcesses();
    for (pid_t pid : pageProcesses)
        EXPECT_EQ(running.count(pid), 0u) << "process " << pid << " of a held view still runs";
    // The held view reports that it is no longer loading after its engine is stopped.
    EXPECT_FALSE(held->isLoading());
    // Lets the stalled responses go once the view no longer needs them.
    server_.releaseStalls();
}

} // namespace
