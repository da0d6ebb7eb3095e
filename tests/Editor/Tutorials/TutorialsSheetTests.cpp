/*
 * Tests the tutorials sheet at three levels: the pure rules for backdrop alpha and for which
 * script messages give an image address, the live sheet in a headless GPU window loading a help
 * page from a LoopbackServer, and the loading indicator's timing with a held engine on the virtual
 * clock. TutorialsSheetTest points QUORBEL_WEB_MAKER_HOST at the loopback server in SetUp and
 * removes it in TearDown, and its runUntil polls on the wall clock. CountingSheet and TimedSheet
 * subclass the controller to count script messages and to note when viewDidLoad ran;
 * RecordingSheetDelegate counts close and download callbacks. TutorialsIndicatorTest installs an
 * engine factory returning HeldPageEngine, so each case decides when and how the page ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "Editor/Tutorials/TutorialsSheetRules.h"
#include "Editor/Tutorials/TutorialsViewController.h"
#include "ImageSources/ImageDownloader.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/web/WebEngine.h"
#include "tests/support/InertWebEngine.h"
#include "tests/support/LoopbackServer.h"
#include "tests/ui/GpuUiTestSupport.h"

using namespace quorbel;

namespace {

TEST(TutorialsSheetRulesTest, BackdropAlphaFollowsHowFarTheSheetIsDown) {
    struct Case {
        double t, h, alpha;
    } cases[] = {{0, 400, 1}, {200, 400, 1}, {300, 400, 0.5}, {400, 400, 0}, {100, 0, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tutorialsBackdropAlpha(c.t, c.h), c.alpha) << c.t << " of " << c.h;
}

// An address comes back only for a message named exactly "addLayer" (case matters), from the main
// frame, whose origin matches the help site's scheme, host and port, with an object body holding a
// string "imageurl" whose scheme is http or https.
TEST(TutorialsSheetRulesTest, OnlyTheHelpSitesMainFrameMayAskForAnHttpImage) {
    auto help = web::SecurityOrigin::fromURL("https://help.example/quorbel/app-help");
    web::FrameInfo main{true, "https://help.example/quorbel/app-help", help};
    web::FrameInfo child{false, "https://help.example/frame", help};
    web::FrameInfo elsewhere{true, "https://evil.example/",
                             web::SecurityOrigin::fromURL("https://evil.example/")};
    web::FrameInfo plainHTTP{true, "http://help.example/quorbel/app-help",
                             web::SecurityOrigin::fromURL("http://help.example/quorbel/app-help")};
    web::FrameInfo otherPort{true, "https://help.example:8443/quorbel/app-help",
                             web::SecurityOrigin::fromURL("https://help.example:8443/quorbel/app-help")};
    nlohmann::json good = {{"imageurl", "https://cdn.example/a.png"}};
    struct Case {
        const char* what;
        web::ScriptMessage message;
        std::optional<std::string> url;
    } cases[] = {
        {"valid", {"addLayer", good, main}, "https://cdn.example/a.png"},
        {"http is fine",
         {"addLayer", {{"imageurl", "http://cdn.example/a.png"}}, main},
         "http://cdn.example/a.png"},
        {"string body", {"addLayer", "https://cdn.example/a.png", main}, std::nullopt},
        {"missing key", {"addLayer", {{"image", "https://cdn.example/a.png"}}, main}, std::nullopt},
        {"non-string url", {"addLayer", {{"imageurl", 42}}, main}, std::nullopt},
        {"other name", {"addlayer", good, main}, std::nullopt},
        {"child frame", {"addLayer", good, child}, std::nullopt},
        {"other origin", {"addLayer", good, elsewhere}, std::nullopt},
        {"same host over http", {"addLayer", good, plainHTTP}, std::nullopt},
        {"same host on another port", {"addLayer", good, otherPort}, std::nullopt},
        {"file address", {"addLayer", {{"imageurl", "file:///etc/passwd"}}, main}, std::nullopt},
        {"script address", {"addLayer", {{"imageurl", "javascript:alert(1)"}}, main}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addLayerImageURL(c.message, help), c.url) << c.what;
}

// Counts each delegate callback so tests can wait for a close or a download by number.
class RecordingSheetDelegate : public TutorialsViewControllerDelegate {
public:
    void tutorialsDidClose() override { ++closed; }
    void tutorialsDidDownloadImage(TutorialsViewController&) override { ++downloads; }
    int closed = 0;
    int downloads = 0;
};

// The sheet, counting the script messages that reach it.
class CountingSheet : public TutorialsViewController {
public:
    static std::shared_ptr<CountingSheet> make() {
        return std::shared_ptr<CountingSheet>(new CountingSheet());
    }
    void userContentControllerDidReceive(web::UserContentController& controller,
                                         const web::ScriptMessage& message) override {
        ++received;
        // The count goes up before the base class runs, so messages the sheet rejects are counted
        // too.
        TutorialsViewController::userContentControllerDidReceive(controller, message);
    }
    int received = 0;
};

// The sheet on a real clock (the web engine runs in its own processes) with its help page on loopback.
class TutorialsSheetTest : public ui::testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        // If the base setup skipped the test, nothing else is built and the test body is not run.
        if (IsSkipped())
            return;
        // The web engine's processes run on real time, so the main loop is moved onto the system
        // clock to keep pace with them.
        foundation::RunLoop::main().setClock(foundation::SystemClock::shared());
        ui::WindowOptions options;
        options.headless = true;
        options.size = ui::Size{375, 667};
        options.scale = 2;
        window_ = ui::Window::make(options);
        // The last argument 1 overwrites any value left by an earlier test.
        setenv("QUORBEL_WEB_MAKER_HOST", server.baseURL().c_str(), 1);
        // On load, the page posts one addLayer message whose imageurl is the server's own
        // /picture.png.
        server.serveText(
            "/quorbel/app-help",
            "<html><body style='margin:0;font-family:sans-serif;background:#f4f4f6'>"
            "<h2 style='margin:16px'>Tutorials</h2><p style='margin:16px'>Paint where it moves.</p>"
            "<div style='margin:16px;height:120px;border-radius:12px;background:#3a7bd5'></div>"
            "<script>window.addEventListener('load',function(){"
            "window.webkit.messageHandlers.addLayer.postMessage({imageurl:'" +
                server.url("/picture.png") + "'});});</script></body></html>",
            "text/html");
        // An 8 × 8 solid PNG is enough for the download to decode as an image.
        auto png = graphics::encodePNG(*graphics::Image::filled(8, 8, {200, 40, 40, 255}));
        server.serveBytes("/picture.png", *png, "image/png");
        host = std::make_shared<ui::ViewController>();
        window_->setRootViewController(host);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // Removed so the loopback address does not reach later tests.
        unsetenv("QUORBEL_WEB_MAKER_HOST");
        GpuUiTest::TearDown();
    }
    // Runs the loop until `done` holds or `seconds` of real time have passed: the page runs in the engine's
    // own processes on the wall clock, however fast the loop's virtual clock jumps between its timers.
    bool runUntil(const std::function<bool()>& done, double seconds = 90) {
        // The deadline is taken on the steady clock, which system clock changes do not move.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            // Each pass runs the loop for at most 0.05 s, so both done and the deadline are
            // checked often; a timeout returns false for the caller to assert on.
            foundation::RunLoop::main().runUntil(done, 0.05);
        }
        return true;
    }
    void wait(double seconds) {
        // The predicate never holds, so this always runs the loop for the full time.
        runUntil([] { return false; }, seconds);
    }
    // A help page whose script posts these "addLayer" bodies (JavaScript expressions) once it has loaded.
    void serveHelpPage(const std::string& posts) {
        server.serveText(
            "/quorbel/app-help",
            "<html><body><script>window.addEventListener('load',function(){"
            "var post=function(body){window.webkit.messageHandlers.addLayer.postMessage(body);};" +
                posts + "});</script></body></html>",
            "text/html");
    }
    // How many screens are stacked over `controller`.
    static int presentedDepth(const std::shared_ptr<ui::ViewController>& controller) {
        int depth = 0;
        // Each presented controller may present another, so the chain is followed to its end;
        // nothing presented gives 0.
        for (auto top = controller->presentedViewController(); top; top = top->presentedViewController())
            ++depth;
        return depth;
    }

    quorbel::testing::LoopbackServer server;
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<RecordingSheetDelegate> delegate = std::make_shared<RecordingSheetDelegate>();
};

TEST_F(TutorialsSheetTest, HelpPageAsksForAnImageThenTheSheetClosesInOrder) {
    auto sheet = TutorialsViewController::make();
    sheet->delegate = delegate;
    host->present(sheet, true);
    // The page's single message must give exactly one download and one request for the picture.
    ASSERT_TRUE(runUntil([&] { return delegate->downloads == 1; })) << "the page's image never arrived";
    EXPECT_EQ(server.requestCount("/picture.png"), 1);
    // The download screen presented over the sheet must leave once its work is done.
    ASSERT_TRUE(runUntil([&] { return !sheet->presentedViewController(); })) << "the download screen stays";
    ASSERT_TRUE(runUntil([&] { return sheet->webView && sheet->webView->framesReceived() > 0; }));
    EXPECT_TRUE(runUntil([&] {
        auto indicator = sheet->activityIndicator.lock();
        // The indicator passes once it has been released or taken out of its superview.
        return !(indicator && indicator->superview());
    })) << "the indicator outlives the load";
    window_->setNeedsRedraw();
    auto image = window_->snapshot();
    ASSERT_TRUE(image);
    ui::testing::savePNG(*image, "editor-tutorials-sheet.png");

    // Kept before closing so the handler list can still be read after the sheet has gone.
    auto controller = sheet->webView->configuration().userContentController;
    sheet->closeSheet();
    ASSERT_TRUE(runUntil([&] { return delegate->closed == 1; }));
    EXPECT_FALSE(host->presentedViewController());
    // The addLayer handler must already be removed by the time the delegate hears of the close.
    EXPECT_FALSE(controller->hasHandler("addLayer")) << "the handler goes before the sheet";
}

TEST_F(TutorialsSheetTest, AnUnreachableHelpSiteIsToldInTheSheetsOwnWords) {
    std::string closedSite;
    {
        // When the scope ends the server stops, leaving an address on loopback that refuses
        // connections.
        quorbel::testing::LoopbackServer gone; // a loopback port that nothing listens on once it is gone
        closedSite = gone.baseURL();
    }
    setenv("QUORBEL_WEB_MAKER_HOST", closedSite.c_str(), 1);
    auto sheet = TutorialsViewController::make();
    host->present(sheet, true);
    ASSERT_TRUE(runUntil([&] { return sheet->loadFailureLabel() != nullptr; }, 60));
    auto label = sheet->loadFailureLabel();
    ASSERT_TRUE(label);
    // Waits until the label is in a window and the present animation is over, so the checks and
    // snapshot see the settled sheet.
    EXPECT_TRUE(runUntil([&] { return label->window() && !sheet->isBeingPresented(); }, 30));
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(label->text().empty());
    // The label must show the sheet's own message, without the engine's error wording or the
    // address it tried.
    for (const char* engineWords : {"Error", "resolving", "Could not connect", "refused", "127.0.0.1"})
        EXPECT_EQ(label->text().find(engineWords), std::string::npos) << engineWords;
    ASSERT_TRUE(sheet->webView);
    EXPECT_TRUE(sheet->webView->isHidden()) << "the engine's error page stays out of sight";
    EXPECT_FALSE(sheet->activityIndicator.lock() && sheet->activityIndicator.lock()->window())
        << "the indicator turns beside the message";
    window_->setNeedsRedraw();
    auto image = window_->snapshot();
    ASSERT_TRUE(image);
    ui::testing::savePNG(*image, "editor-tutorials-unreachable.png");
    sheet->closeSheet();
    ASSERT_TRUE(runUntil([&] { return !host->presentedViewController(); }, 5));
}

TEST_F(TutorialsSheetTest, AFloodOfAddLayerMessagesFetchesOneImageAtATime) {
    // The response for /stuck.png starts but stalls, so the first download never finishes on its
    // own.
    server.serveStalled("/stuck.png", 100'000, {0x89, 'P', 'N', 'G'});
    // 300 messages all asking for the stalled image arrive while that first download is still
    // running.
    serveHelpPage("for(var i=0;i<300;++i)post({imageurl:'" + server.url("/stuck.png") + "'});");
    auto sheet = CountingSheet::make();
    sheet->delegate = delegate;
    host->present(sheet, true);
    ASSERT_TRUE(runUntil([&] { return sheet->received == 300; }, 60));
    // The extra half second gives any further fetch or screen a chance to appear before the counts
    // are checked.
    wait(0.5);
    EXPECT_EQ(server.requestCount("/stuck.png"), 1);
    EXPECT_EQ(presentedDepth(sheet), 1) << "one download screen at most";
    auto downloader = std::dynamic_pointer_cast<ImageDownloader>(sheet->presentedViewController());
    ASSERT_TRUE(downloader);
    // Every button in the download screen's container is sent touchUpInside, which cancels the
    // stalled download.
    for (const auto& view : downloader->container.lock()->subviews())
        if (auto cancel = std::dynamic_pointer_cast<ui::Button>(view))
            cancel->sendActions(ui::ControlEvent::touchUpInside);
    // After the cancel, the delegate's download callback has run once and the screen has gone, so
    // none of the other 299 messages started a download.
    ASSERT_TRUE(runUntil([&] { return delegate->downloads == 1 && !sheet->presentedViewController(); }, 10));
    // Letting the stalled response finish frees the server before the sheet closes.
    server.releaseStalls();
    sheet->closeSheet();
    runUntil([&] { return !host->presentedViewController(); }, 5);
}

TEST_F(TutorialsSheetTest, AddressesThatCannotBeFetchedOpenNoDownloadScreen) {
    // Past the length any URL parser takes, and a host with a space: both pass the scheme check.
    serveHelpPage("post({imageurl:'http://a b/x.png'});"
                  "post({imageurl:'http://127.0.0.1/'+'a'.repeat(9000000)});");
    auto sheet = CountingSheet::make();
    sheet->delegate = delegate;
    host->present(sheet, true);
    // Both messages must reach the sheet before the check, or an empty result would prove nothing.
    ASSERT_TRUE(runUntil([&] { return sheet->received == 2; }, 60));
    wait(0.5);
    EXPECT_FALSE(sheet->presentedViewController()) << "a download screen that can never start";
    EXPECT_EQ(delegate->downloads, 0);
    sheet->closeSheet();
    runUntil([&] { return !host->presentedViewController(); }, 5);
}

TEST_F(TutorialsSheetTest, TheSheetNeverRisesAboveItsRestingPlace) {
    auto sheet = TutorialsViewController::make();
    host->present(sheet, true);
    ASSERT_TRUE(runUntil([&] {
        return host->presentedViewController() == sheet && !sheet->isBeingPresented();
    })) << "the sheet never arrives";
    auto container = sheet->container.lock();
    ASSERT_TRUE(container);
    // One finger goes down at y 40 and moves to y 10 twice before lifting: an upward drag of 30
    // points, which must leave the container's translation at 0.
    for (auto phase :
         {ui::TouchPhase::began, ui::TouchPhase::moved, ui::TouchPhase::moved, ui::TouchPhase::ended})
        window_->sendTouches({{1, phase, {187, phase == ui::TouchPhase::began ? 40.0 : 10.0}}});
    EXPECT_DOUBLE_EQ(container->transform().ty, 0);
    sheet->closeSheet();
    runUntil([&] { return !host->presentedViewController(); });
}

// An engine whose page comes only when the test says so.
class HeldPageEngine final : public quorbel::testing::InertWebEngine {
public:
    explicit HeldPageEngine(web::WebView& view) : view_(view) {}
    // A failed end passes the "Could not connect" text the way a real engine would report it.
    void end(bool loaded) { finishedLoad(view_, loaded, loaded ? "" : "Could not connect"); }

private:
    web::WebView& view_;
};

// The sheet, noting on the loop's clock when its view loaded.
class TimedSheet : public TutorialsViewController {
public:
    static std::shared_ptr<TimedSheet> make() { return std::shared_ptr<TimedSheet>(new TimedSheet()); }
    void viewDidLoad() override {
        TutorialsViewController::viewDidLoad();
        // Seconds on the loop's clock; -1 until viewDidLoad runs, which the test asserts against.
        loadedAt = foundation::toSeconds(foundation::RunLoop::main().now());
    }
    double loadedAt = -1;
};

// The sheet on the virtual clock, its page held by an engine of the test's.
class TutorialsIndicatorTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // One pixel a point: the loop draws every frame of the seconds it runs through.
        openHeadlessWindow({375, 667}, 1);
        // The factory keeps a raw pointer to each engine it makes; the view owns the engine
        // itself.
        web::WebView::setEngineFactoryForTesting([this](web::WebView& view, int, int, float) {
            auto made = std::make_unique<HeldPageEngine>(view);
            engine = made.get();
            return made;
        });
        host = std::make_shared<ui::ViewController>();
        window_->setRootViewController(host);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // The host and its sheet go first, then the base teardown, and the factory is cleared last
        // so no other test gets held engines.
        host.reset();
        UiTest::TearDown();
        web::WebView::setEngineFactoryForTesting(nullptr);
    }
    // Runs the loop until `seconds` after the sheet's view loaded.
    void runTo(const TimedSheet& sheet, double seconds) {
        // Advances to loadedAt + seconds; std::max keeps the step from going negative once that
        // time has passed. For example, loadedAt 1.2, seconds 0.45 and now 1.5 advance 0.15.
        advance(std::max(0.0, sheet.loadedAt + seconds - now()));
    }
    static bool turning(const TutorialsViewController& sheet) {
        auto indicator = sheet.activityIndicator.lock();
        // Turning means the indicator is alive, in a window and animating; any one missing counts
        // as gone.
        return indicator && indicator->window() && indicator->isAnimating();
    }

    HeldPageEngine* engine = nullptr;
    std::shared_ptr<ui::ViewController> host;
};

TEST_F(TutorialsIndicatorTest, TheIndicatorGoesTwoSecondsAfterTheViewLoadsOrWhenThePageHasCome) {
    const struct {
        const char* what;
        std::optional<bool> pageLoads; // how the page ends half a second in; nothing: it is still coming
        double goneAt;                 // seconds after the view loaded
    } cases[] = {
        {"the page is still coming", std::nullopt, 2.0},
        {"the page has loaded", true, 0.5},
        {"the page cannot be reached", false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so the check below sees the engine made for this case rather than one left from
        // the last.
        engine = nullptr;
        auto sheet = TimedSheet::make();
        host->present(sheet, true);
        // Drain runs pending work, so the view loads and the page is requested before the asserts.
        drain();
        ASSERT_GE(sheet->loadedAt, 0) << "the view never loaded";
        ASSERT_TRUE(engine && sheet->webView && sheet->webView->isLoading())
            << "the page was never asked for";
        // Just before the expected time the indicator must still turn; for the page cases the
        // engine then ends at 0.45 s and the check follows at goneAt + 0.01.
        runTo(*sheet, c.goneAt - 0.05);
        EXPECT_TRUE(turning(*sheet)) << "gone too soon";
        if (c.pageLoads)
            engine->end(*c.pageLoads);
        runTo(*sheet, c.goneAt + 0.01);
        EXPECT_FALSE(turning(*sheet)) << "still turning " << c.goneAt << " s after the view loaded";
        // The view is still loading only in the case whose page never ended.
        EXPECT_EQ(sheet->webView->isLoading(), !c.pageLoads.has_value());
        sheet->closeSheet();
        // A second lets the close animation finish before the next case presents again.
        advance(1);
        ASSERT_FALSE(host->presentedViewController());
    }
}

} // namespace
