/*
 * Tests the image download screen, first through its percentage formatter alone and then through
 * whole transfers against the test server that ScreenTest provides. Each screen test presents a
 * downloader, starts one download and waits for the completion handler. It then checks that the
 * handler ran exactly once with an image or null, and what the percent label read at that moment.
 * The cases also cover Cancel, a timeout, a missing URL, an oversized header and a rotated JPEG,
 * and each one dismisses or releases its screen before the next.
 */
#include "ImageSourcesTestSupport.h"

#include "ImageSources/ImageDownloader.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/URLError.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"

namespace {

using image_sources_testing::pngBytes;
using image_sources_testing::ScreenTest;
using quorbel::graphics::Image;

TEST(ImageDownloaderTextTests, PercentIsTruncatedAndKeptWithinRange) {
    struct Case {
        std::int64_t written, expected;
        const char* text;
    } cases[] = {
        {999, 1000, "99%"}, {1000, 1000, "100%"}, {1, 3, "33%"},   {500, -1, "0%"},
        {0, 0, "0%"},       {2000, 1000, "100%"}, {0, 1000, "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageDownloader::percentText(c.written, c.expected), c.text)
            << c.written << "/" << c.expected;
}

class ImageDownloaderTests : public ScreenTest {
protected:
    struct Outcome {
        int calls = 0;
        std::shared_ptr<const Image> image;
    };
    // Creates, configures and presents the downloader before download starts the transfer, so the
    // configuration is in place first; the completion captures only the shared Outcome, so the
    // count and image outlive the downloader.
    std::shared_ptr<ImageDownloader>
    start(const std::string& path, const std::shared_ptr<Outcome>& outcome,
          quorbel::net::URLSessionConfiguration transfers = ImageDownloader::defaultTransfers()) {
        auto downloader = ImageDownloader::make();
        downloader->transfers = transfers;
        presentAndWait(downloader);
        downloader->download(quorbel::net::URL::make(server_.url(path)), [outcome](auto image) {
            ++outcome->calls;
            outcome->image = image;
        });
        return downloader;
    }
};

TEST_F(ImageDownloaderTests, EachTransferReportsOnceWithAnImageOrNothing) {
    // The two PNG routes differ only in the last serveBytes flag, and the one with it false
    // finishes with the label still at "0%".
    server_.serveBytes("/photo.png", pngBytes(6, 4), "image/png", 200, true);
    server_.serveBytes("/chunked.png", pngBytes(6, 4), "image/png", 200, false);
    server_.serveText("/missing", "<html>404</html>", "text/html", 404);
    server_.serveBytes("/png-404", pngBytes(6, 4), "image/png", 404, true);
    server_.serveBytes("/png-500", pngBytes(6, 4), "image/png", 500, true);
    server_.serveText("/text", "hello there", "text/plain");
    // A redirect to a file URL ends with no image and the label never leaves "0%".
    server_.serveRedirect("/to-file", "file:///etc/passwd");
    struct Case {
        const char* path;
        bool image;
        const char* finalText; // the label when the completion comes
    } cases[] = {{"/photo.png", true, "100%"}, {"/chunked.png", true, "0%"}, {"/missing", false, "100%"},
                 {"/png-404", false, "100%"},  {"/png-500", false, "100%"},  {"/text", false, "100%"},
                 {"/to-file", false, "0%"}};
    for (const auto& c : cases) {
        auto outcome = std::make_shared<Outcome>();
        auto downloader = start(c.path, outcome);
        // Waiting for the first call and then settling for 0.1 s gives any second call time to
        // arrive before the count is checked to be 1.
        ASSERT_TRUE(runUntil([&] { return outcome->calls > 0; })) << c.path;
        settle(0.1);
        EXPECT_EQ(outcome->calls, 1) << c.path;
        EXPECT_EQ(outcome->image != nullptr, c.image) << c.path;
        EXPECT_EQ(downloader->percentLabelView.lock()->text(), c.finalText) << c.path;
        // Each case waits for its own dismissal so the next case can present on the root again.
        bool dismissed = false;
        downloader->dismiss(false, [&] { dismissed = true; });
        runUntil([&] { return dismissed; });
    }
}

// The trickled body arrives in quarters; the label is sampled on every poll and must read "0%"
// throughout, yet the image still decodes at the end.
TEST_F(ImageDownloaderTests, UnknownLengthReadsZeroUntilTheEnd) {
    std::vector<std::uint8_t> body = pngBytes(300, 300, {10, 20, 30, 255});
    server_.serveTrickle("/slow.png", body, body.size() / 4, 40, false);
    auto outcome = std::make_shared<Outcome>();
    auto downloader = start("/slow.png", outcome);
    std::vector<std::string> texts;
    ASSERT_TRUE(runUntil([&] {
        texts.push_back(downloader->percentLabelView.lock()->text());
        return outcome->calls > 0;
    }));
    for (const auto& text : texts)
        EXPECT_EQ(text, "0%");
    EXPECT_TRUE(outcome->image);
}

// The Cancel button of the screen's layout.
std::shared_ptr<quorbel::ui::Button> cancelButton(ImageDownloader& downloader) {
    // Returns the first Button among the container's direct subviews, or null when there is none.
    for (const auto& view : downloader.container.lock()->subviews())
        if (auto button = std::dynamic_pointer_cast<quorbel::ui::Button>(view))
            return button;
    return nullptr;
}

// The server announces 1000 bytes, sends 999 and stalls, so the label stops at "99%". The inner
// scope drops the test's only strong reference, so the final expired check shows the downloader is
// released after its single null report.
TEST_F(ImageDownloaderTests, CancelOnAStalledBodyDismissesThenReportsNothingOnce) {
    server_.serveStalled("/stall", 1000, std::vector<std::uint8_t>(999, 1));
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<ImageDownloader> weakDownloader;
    {
        auto downloader = start("/stall", outcome);
        weakDownloader = downloader;
        ASSERT_TRUE(runUntil([&] { return downloader->percentLabelView.lock()->text() == "99%"; }));
        auto button = cancelButton(*downloader);
        ASSERT_TRUE(button);
        button->sendActions(quorbel::ui::ControlEvent::touchUpInside);
        // Right after the tap the screen may be mid-dismissal or already gone, and either state is
        // accepted.
        EXPECT_TRUE(downloader->isBeingDismissed() || !root_->presentedViewController());
    }
    ASSERT_TRUE(runUntil([&] { return outcome->calls > 0 && !root_->presentedViewController(); }));
    settle();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->image);
    EXPECT_TRUE(weakDownloader.expired()) << "the session lets the screen go after its one report";
}

// The downloader, keeping the error its transfer ended with.
class ErrorKeepingDownloader : public ImageDownloader {
public:
    static std::shared_ptr<ErrorKeepingDownloader> make() {
        return std::shared_ptr<ErrorKeepingDownloader>(new ErrorKeepingDownloader());
    }
    // Storing the error before calling the base means ended is already set when the base's
    // completion reaches the test.
    void didCompleteWithError(quorbel::net::URLSession& session, quorbel::net::URLSessionTask& task,
                              const std::optional<quorbel::net::URLError>& error) override {
        ended = error;
        ImageDownloader::didCompleteWithError(session, task, error);
    }
    std::optional<quorbel::net::URLError> ended;
};

// 8 bytes every 250 ms is 32 bytes a second, so 4000 bytes would take 125 s; the 1 s request
// timeout must end it first with timedOut and no image, and 60 s is the wait limit.
TEST_F(ImageDownloaderTests, ADrippingServerEndsAtTheTimeLimitWithNothing) {
    // 32 bytes a second: the whole body would take over two minutes, far past the test's patience.
    auto body = pngBytes(64, 64);
    body.resize(4000);
    server_.serveTrickle("/drip.png", body, 8, 250);
    auto downloader = ErrorKeepingDownloader::make();
    downloader->transfers.timeoutIntervalForRequest = 1;
    presentAndWait(downloader);
    auto outcome = std::make_shared<Outcome>();
    const auto before = std::chrono::steady_clock::now();
    downloader->download(quorbel::net::URL::make(server_.url("/drip.png")), [outcome](auto image) {
        ++outcome->calls;
        outcome->image = image;
    });
    ASSERT_TRUE(runUntil([&] { return outcome->calls > 0; }, 60)) << "the drip never ends";
    // The speed floor judges a whole idle interval, so nothing ends the drip sooner than that.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    ASSERT_TRUE(downloader->ended);
    EXPECT_EQ(downloader->ended->code, quorbel::net::URLError::Code::timedOut);
    EXPECT_FALSE(outcome->image);
    settle(0.1);
    EXPECT_EQ(outcome->calls, 1);
}

// With no URL no task is created and the completion never runs, yet Cancel still dismisses the
// screen.
TEST_F(ImageDownloaderTests, WithoutAnAddressNothingStartsAndCancelStillCloses) {
    auto downloader = ImageDownloader::make();
    presentAndWait(downloader);
    int calls = 0;
    downloader->download(std::nullopt, [&](auto) { ++calls; });
    EXPECT_FALSE(downloader->task);
    cancelButton(*downloader)->sendActions(quorbel::ui::ControlEvent::touchUpInside);
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    settle(0.1);
    EXPECT_EQ(calls, 0);
}

// The oversized header must yield no image. The 8 x 2 image tagged right comes back tagged up and
// measuring 2 x 8, so the downloader turns the pixels instead of keeping the tag.
TEST_F(ImageDownloaderTests, HostileImagesGiveNothingAndPhotosComeUpright) {
    // A header declaring 60000 x 60000 pixels (no pixel data follows).
    std::vector<std::uint8_t> huge = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0,
                                      13,   'I',  'H', 'D', 'R',  0,    0,    0xEA, 0x60, 0, 0,
                                      0xEA, 0x60, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    server_.serveBytes("/huge.png", huge, "image/png");
    auto turned = quorbel::graphics::Image::filled(8, 2, {0, 0, 255, 255})
                      ->withOrientation(quorbel::graphics::ImageOrientation::right);
    server_.serveBytes("/turned.jpg", *quorbel::graphics::encodeJPEG(*turned, 0.9), "image/jpeg");
    for (const char* path : {"/huge.png", "/turned.jpg"}) {
        auto outcome = std::make_shared<Outcome>();
        auto downloader = start(path, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome->calls > 0; })) << path;
        if (std::string(path) == "/huge.png") {
            EXPECT_FALSE(outcome->image);
        } else {
            ASSERT_TRUE(outcome->image);
            EXPECT_EQ(outcome->image->orientation(), quorbel::graphics::ImageOrientation::up);
            EXPECT_EQ(outcome->image->width(), 2);
            EXPECT_EQ(outcome->image->height(), 8);
        }
        downloader->dismiss(false);
        settle(0.1);
    }
}

} // namespace
