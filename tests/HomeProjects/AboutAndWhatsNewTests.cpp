/*
 * Tests the About panel and the What's New pager on the home screen, with the functions behind
 * them: the panel's frame and slide transforms, the version text, link opening that prefers an app
 * and falls back to the web, and the page index for a scroll offset. The plain tests call those
 * functions directly. InfoScreensTest, built on hometest::HomeScreenTest, shows controllers in a
 * window and drives them with taps, settle and snapshots. The link tests swap in spawn, handler
 * lookup and URL opener through the ForTesting setters and clear them afterwards;
 * replaceLinkOpener, browserAnswers and linksTried let the screen tests choose whether a link
 * opens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "HomeProjects/About/AboutViewController.h"
#include "HomeProjects/HomeProjectsViewController.h"
#include "HomeProjects/WebLinks.h"
#include "HomeProjects/WhatsNew/WhatsNewViewController.h"
#include "HomeTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/containers/ActivityViewController.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PageControl.h"

using namespace quorbel;

namespace {

TEST(AboutGeometryTest, PanelFrameAndTheTwoSlideFormulas) {
    // The panel's y is height - 608 - 60: 700 - 608 - 60 = 32 here, while 660 gives -8, hence the
    // negative origin below.
    EXPECT_EQ(AboutPresentationController::panelFrame(700), (ui::Rect{30, 32, 240, 608}));
    EXPECT_LT(AboutPresentationController::panelFrame(660).origin.y, 0)
        << "lower windows cut the panel's top";
    // Present starts at x' = 0.9x - 250; dismiss ends at x' = 0.9(x - 250).
    auto present = AboutPresentAnimationController::presentStartTransform().apply({100, 10});
    // 0.9 × 100 - 250 = -160 for x and 0.9 × 10 = 9 for y.
    EXPECT_NEAR(present.x, -160, 1e-9);
    EXPECT_NEAR(present.y, 9, 1e-9);
    auto dismiss = AboutDismissAnimationController::dismissEndTransform().apply({100, 10});
    // 0.9 × (100 - 250) = -135.
    EXPECT_NEAR(dismiss.x, -135, 1e-9);
}

TEST(AboutTextTest, VersionLabelText) {
    EXPECT_EQ(AboutViewController::versionText("2.4"), "Version 2.4");
    EXPECT_EQ(AboutViewController::versionText(std::nullopt), "Version unknown");
}

TEST(WebLinksTest, AppLinksFallBackToTheWebAndValuesArePercentEncoded) {
    const std::string appLink = "fb://profile/123", webLink = "https://www.facebook.example/quorbel/";
    std::vector<std::string> spawned, web;
    bool appOpens = true;
    // Each spawned URL is recorded and the result is appOpens, which stands for whether the app
    // accepted the link.
    ui::AppLinks::setSpawnForTesting([&](const std::string& url) {
        spawned.push_back(url);
        return appOpens;
    });
    ui::URLOpener::setHandlerForTesting([&](const std::string& url) {
        web.push_back(url);
        return true;
    });
    struct Case {
        bool installed, appOpens;
        std::vector<std::string> spawned, web;
    } cases[] = {
        {true, true, {appLink}, {}},
        {false, true, {}, {webLink}},
        {true, false, {appLink}, {webLink}}, // the app's handler failed
    };
    // Installed and opening gives only the app link; not installed gives only the web link;
    // installed but failing tries the app and then falls back to the web.
    for (const auto& c : cases) {
        spawned.clear();
        web.clear();
        appOpens = c.appOpens;
        ui::AppLinks::setHandlerLookupForTesting(
            [installed = c.installed](const std::string& scheme) { return installed && scheme == "fb"; });
        ui::LinkOpener::openPreferringApp(appLink, webLink, {});
        // Queued work is run to idle so any deferred fallback has happened before the lists are
        // compared.
        foundation::RunLoop::main().runUntilIdle();
        EXPECT_EQ(spawned, c.spawned) << c.installed << c.appOpens;
        EXPECT_EQ(web, c.web) << c.installed << c.appOpens;
    }
    // Schemes outside the allowed list never open, even with a handler.
    ui::AppLinks::setHandlerLookupForTesting([](const std::string&) { return true; });
    EXPECT_FALSE(ui::AppLinks::canOpenURL("file:///etc/passwd"));
    EXPECT_FALSE(ui::AppLinks::canOpenURL("sh://x"));
    // A space in the query is also refused, even though the scheme has a handler.
    EXPECT_FALSE(ui::AppLinks::canOpenURL("instagram://user?username=a b"));
    ui::AppLinks::setSpawnForTesting(nullptr);
    ui::AppLinks::setHandlerLookupForTesting(nullptr);
    ui::URLOpener::setHandlerForTesting(nullptr);

    // A space becomes %20, '/' %2F, '?' %3F, '&' %26, '=' %3D and 'ü' its two UTF-8 bytes %C3%BC,
    // while '~', '.', '_' and '-' stay as they are.
    EXPECT_EQ(WebLinks::tutorials("a b/c?d&e=ü~._-"),
              services::makerWebSite() + "/quorbel/tutorials?ref=a%20b%2Fc%3Fd%26e%3D%C3%BC~._-");
}

TEST(WhatsNewPageTest, PageIsTheWholePagesScrolledPastAndNothingWithoutWidth) {
    struct Case {
        double offset, width;
        std::optional<int> page;
    } cases[] = {
        {0, 300, 0},   {299.9, 300, 0},      {450, 300, 1},          {600, 300, 2},
        {900, 300, 3}, {0, 0, std::nullopt}, {150, 0, std::nullopt}, {150, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whatsNewPageIndex(c.offset, c.width), c.page) << c.offset << " / " << c.width;
}

class InfoScreensTest : public hometest::HomeScreenTest {};

// Quitting with About on screen lets the window go, and with it the GPU objects it draws with: the panel's
// presentation remembers where the slid screen came from without holding the window.
TEST_F(InfoScreensTest, AWindowLeftWithAboutOnScreenIsReleased) {
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    auto browser = HomeProjectsViewController::make();
    show(browser);
    auto about = AboutViewController::make();
    browser->present(about, true);
    settle(1);
    ASSERT_EQ(browser->presentedViewController(), about);
    // Weak pointers watch the window and panel without keeping them alive.
    std::weak_ptr<ui::Window> window = window_;
    std::weak_ptr<ui::ViewController> presented = about;
    about.reset();
    browser.reset();
    window_.reset();
    // With every strong reference dropped, drain runs pending work so anything the loop held is
    // released before the checks.
    drain();
    EXPECT_TRUE(window.expired()) << "the window outlives its last owner";
    EXPECT_TRUE(presented.expired()) << "the about panel outlives its window";
}

TEST_F(InfoScreensTest, AboutSlidesTheBrowserAsideAndATapRightOfThePanelBringsItBack) {
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    auto browser = HomeProjectsViewController::make();
    show(browser);
    auto browserView = browser->view();
    auto home = browserView->superview();
    auto about = AboutViewController::make();
    browser->present(about, true);
    settle(1);
    // 667 - 608 - 60 = -1, so on this window the panel's top sits one point above the screen.
    EXPECT_EQ(about->view()->frame(), (ui::Rect{30, 667 - 608 - 60, 240, 608}));
    EXPECT_FALSE(browserView->isUserInteractionEnabled());
    // The browser is moved 300 points right, dimmed to 0.4 and takes no touches while About is up.
    EXPECT_NEAR(browserView->transform().tx, 300, 1e-9);
    EXPECT_NEAR(browserView->alpha(), 0.4, 1e-9);
    ASSERT_TRUE(about->versionLabelView.lock());
    // rfind from position 0 returning 0 checks that the text starts with "Version ".
    EXPECT_EQ(about->versionLabelView.lock()->text().rfind("Version ", 0), 0u);
    snapshot("home-about.png");

    // x 340 is right of the panel, which ends at 30 + 240 = 270.
    tapAt({340, 300});
    settle(1);
    EXPECT_FALSE(browser->presentedViewController());
    EXPECT_TRUE(browserView->isUserInteractionEnabled());
    EXPECT_EQ(browserView->superview(), home);
    EXPECT_TRUE(browserView->transform().isIdentity());
}

TEST_F(InfoScreensTest, AboutsLinksSayWhenNothingOpensThem) {
    replaceLinkOpener();
    auto about = AboutViewController::make();
    show(about);
    // Each link is tapped twice: once with the browser refusing, which must bring a notice, then
    // with it answering, which must present nothing.
    for (const char* title : {"Tutorials", "Instagram", "Terms of use", "More apps"}) {
        browserAnswers = false;
        tap(about->buttonTitled(title));
        expectToldLinkDidNotOpen(about, title);
        ASSERT_FALSE(about->presentedViewController()) << title;

        // Opened: nothing more to say.
        browserAnswers = true;
        tap(about->buttonTitled(title));
        settle(1);
        EXPECT_FALSE(about->presentedViewController()) << title;
        // Cleared so the next title's attempts start from an empty list.
        linksTried.clear();
    }
}

TEST_F(InfoScreensTest, ShareSheetLeavesOutAirDropAndReadingList) {
    auto about = AboutViewController::make();
    show(about);
    about->share(*about->view());
    settle(1);
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(about->presentedViewController());
    ASSERT_TRUE(sheet);
    // Two activity types are excluded, in this order, and the sheet shares one URL item.
    EXPECT_EQ(sheet->excludedActivityTypes,
              (std::vector<std::string>{ui::ActivityType::airDrop, ui::ActivityType::addToReadingList}));
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    auto* link = std::get_if<ui::ActivityURL>(&sheet->activityItems()[0]);
    ASSERT_TRUE(link);
    // The shared URL must hold "/app/id".
    EXPECT_NE(link->absoluteString.find("/app/id"), std::string::npos);
}

TEST_F(InfoScreensTest, WhatsNewNextWalksToTheLastPageAndHidesItself) {
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto pager = WhatsNewViewController::make();
    host->present(pager, true);
    settle(1);
    snapshot("home-whats-new.png");
    auto next = pager->nextButton.lock();
    auto pages = pager->pageControl.lock();
    // Three Next taps walk from page 0 to the last page, 3; Next is visible before each tap and
    // hidden once there.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(next->isHidden());
        tap(next);
        settle(1);
    }
    EXPECT_EQ(pages->currentPage(), 3);
    EXPECT_TRUE(next->isHidden());
    // Asking for the next page on the last page leaves the pager at page 3.
    pager->showNextPage();
    settle(1);
    EXPECT_EQ(pages->currentPage(), 3);
    // Swiping back from the last page shows Next again.
    auto scroll = pager->scrollView.lock();
    // An offset of two page widths gives page 2, and leaving the last page shows Next again.
    scroll->setContentOffset({scroll->frame().size.width * 2, 0});
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_FALSE(next->isHidden());
}

TEST_F(InfoScreensTest, WhatsNewsReviewLinkSaysWhenNothingOpensIt) {
    replaceLinkOpener();
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto pager = WhatsNewViewController::make();
    host->present(pager, true);
    settle(1);
    tap(pager->rateButton.lock());
    // The tap tries only the store review page; with the browser refusing, a notice is presented
    // over the pager.
    ASSERT_EQ(linksTried, std::vector<std::string>{services::storeReviewPage()});
    expectToldLinkDidNotOpen(pager, "Rate us");
    EXPECT_EQ(host->presentedViewController(), pager) << "the news stay up under the notice";

    browserAnswers = true;
    // With the browser answering, a second tap leaves nothing presented over the pager.
    tap(pager->rateButton.lock());
    settle(1);
    EXPECT_EQ(linksTried.size(), 1u);
    EXPECT_FALSE(pager->presentedViewController());
}

TEST_F(InfoScreensTest, EveryWhatsNewPageShowsItsOwnPictureAndTheDotsShowOnTheCard) {
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto pager = WhatsNewViewController::make();
    host->present(pager, true);
    settle(1);
    auto shown = [&] {
        window_->setNeedsRedraw();
        return window_->snapshot();
    };
    auto pixel = [](const graphics::Image& image, ui::Point p) {
        // The window draws two pixels per point, so point coordinates are doubled to pixels.
        return image.pixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    };
    std::set<int> previous;
    for (const auto& page : {pager->wv1, pager->wv2, pager->wv3, pager->wv4}) {
        auto image = shown();
        ASSERT_TRUE(image);
        auto frame = page->convert(whatsNewPictureFrame(page->bounds().size.width), nullptr);
        // Each colour is cut to 4 bits a channel and packed into 12 bits, so small gradients
        // merge; more than 24 distinct values means a real picture, and a set equal to the last
        // page's means the same picture.
        std::set<int> colours; // at 4 bits a channel
        // The picture frame is sampled every 2 points, 10 points in from each edge, so its border
        // does not count.
        for (double x = frame.minX() + 10; x < frame.maxX() - 10; x += 2)
            for (double y = frame.minY() + 10; y < frame.maxY() - 10; y += 2) {
                auto c = pixel(*image, {x, y});
                colours.insert((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
            }
        EXPECT_GT(colours.size(), 24u) << "a flat placeholder instead of a picture";
        EXPECT_NE(colours, previous) << "the same picture as the page before";
        previous = colours;
        pager->showNextPage();
        settle(1);
    }
    // The page dots stand out from the white card.
    auto image = shown();
    ASSERT_TRUE(image);
    auto dots = pager->pageControl.lock();
    auto area = dots->convert(dots->bounds(), nullptr);
    int darkest = 255;
    // Steps of half a point cover every pixel at scale 2; a green channel below 200 anywhere shows
    // dots darker than the white card.
    for (double x = area.minX(); x < area.maxX(); x += 0.5)
        for (double y = area.minY(); y < area.maxY(); y += 0.5)
            darkest = std::min<int>(darkest, pixel(*image, {x, y}).g);
    EXPECT_LT(darkest, 200);
    snapshot("home-whats-new-last-page.png");
}

} // namespace
