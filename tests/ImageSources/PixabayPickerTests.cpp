/*
 * Drives the Pixabay photo picker on screen, inside the headless window of `ScreenTest`, against
 * canned answers from the loopback server. `SetUp` presents the picker with a recording delegate
 * and keeps its search screen. Tests then start searches in one of two ways. `search` sets the
 * bar's text and calls the search-button handler directly. `typeSearch` taps the field and types
 * through the shared text input. Each test checks what a person would see: grid items and their
 * frames, the spinner, the failure message, refusal alerts, keyboard insets, preview pixel sizes,
 * and saved snapshots.
 */
#include "ImageSourcesTestSupport.h"

#include "GpuUiTestSupport.h"
#include "ImageSources/PixabayCollectionViewCell.h"
#include "ImageSources/PixabayPhotoPicker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"

using namespace quorbel;

namespace {

using image_sources_testing::ScreenTest;

// Keeps every image the picker hands over, in order, so a test can tell "nothing picked" from
// "exactly one picked".
class RecordingPickerDelegate : public PixabayPhotoPickerDelegate {
public:
    std::vector<PixabayImage> picked;
    void didSelectImage(PixabayPhotoPicker&, const PixabayImage& image) override { picked.push_back(image); }
};

// Each test starts with the picker already presented and its search screen in `screen_`; nothing
// has been fetched yet.
class PixabayPickerTests : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        picker_ = PixabayPhotoPicker::make();
        // The fixture's own shared pointer keeps this delegate alive for the whole test, whatever
        // kind of reference the picker holds.
        picker_->pickerDelegate = delegate_;
        presentAndWait(picker_);
        screen_ = picker_->photoPickerViewController;
        // A fatal failure here ends `SetUp`, and the test body does not run against a null screen.
        ASSERT_TRUE(screen_);
    }
    // An answer with one hit per size, previews served at /preview/<i>.png.
    std::string answer(const std::vector<ui::Size>& sizes) {
        // "total" is always 1, whatever the number of hits. Sizes are cut to whole numbers: {200,
        // 100} gives "imageWidth":200,"imageHeight":100, with preview and large URLs ending in
        // /preview/0.png and /large/0.png.
        std::string json = R"({"total":1,"hits":[)";
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // A comma goes before every hit except the first, so the list stays valid JSON.
            json += (i ? "," : "") + std::string(R"({"previewURL":")") +
                    server_.url("/preview/" + std::to_string(i) + ".png") + R"(","largeImageURL":")" +
                    server_.url("/large/" + std::to_string(i) + ".png") + R"(","imageWidth":)" +
                    std::to_string(static_cast<int>(sizes[i].width)) + R"(,"imageHeight":)" +
                    std::to_string(static_cast<int>(sizes[i].height)) + "}";
        }
        return json + "]}";
    }
    // Skips the keyboard entirely: no tap, no first responder, just the text and the handler the
    // search button would call.
    void search(const std::string& text) {
        auto bar = screen_->searchController()->searchBar;
        bar->setText(text);
        screen_->searchBarSearchButtonClicked(*bar);
    }
    // Types `text` into the search field and presses Return, as a person does.
    void typeSearch(const std::string& text) {
        // The tap must make the field first responder, or the inserted text would go nowhere.
        auto field = screen_->searchController()->searchBar->searchTextField();
        tap(field);
        ASSERT_TRUE(field->isFirstResponder());
        // Clearing first stops letters piling up across calls: a second `typeSearch("cats")` would
        // otherwise search "catscats".
        field->setText("");
        ui::TextInput::shared().insertText(text);
        ui::TextInput::shared().pressReturn();
    }
    std::shared_ptr<ui::CollectionView> grid() { return screen_->collectionView(); }

    std::shared_ptr<RecordingPickerDelegate> delegate_ = std::make_shared<RecordingPickerDelegate>();
    std::shared_ptr<PixabayPhotoPicker> picker_;
    std::shared_ptr<PixabayPickerViewController> screen_;
};

// Closing before any search must issue no request and report no pick. The request count on "/api/"
// stays 0.
TEST_F(PixabayPickerTests, DoneAtOnceClosesWithoutARequestOrAReport) {
    EXPECT_EQ(ui::navigationItem(*screen_)->title(), "Pixabay");
    EXPECT_FALSE(screen_->spinner->isAnimating());
    screen_->cancelBarButtonItem()->perform();
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    EXPECT_TRUE(delegate_->picked.empty());
    EXPECT_EQ(server_.requestCount("/api/"), 0);
}

// "first" is answered 400 ms late with 5 square hits; any other query is answered at once with 2
// hits of 2:1.
TEST_F(PixabayPickerTests, OnlyTheLatestSearchFillsTheGrid) {
    server_.get("/api/", [this](const httplib::Request& request, httplib::Response& response) {
        const bool slow = request.get_param_value("q") == "first";
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        response.set_content(
            answer(slow ? std::vector<ui::Size>(5, {100, 100}) : std::vector<ui::Size>(2, {200, 100})),
            "application/json");
    });
    // The spinner must start as soon as a search is sent, before any answer.
    search("first");
    EXPECT_TRUE(screen_->spinner->isAnimating());
    search("second");
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 2; }));
    // 0.7 s is longer than the slow answer's 400 ms delay. If that late answer could refill the
    // grid, the count would no longer be 2.
    settle(0.7);
    EXPECT_EQ(grid()->numberOfItems(0), 2);
    EXPECT_EQ(screen_->pixabayRequest->images().size(), 2u);
    EXPECT_FALSE(screen_->spinner->isAnimating());
    // Two balanced columns of floor((375 - 10) / 2) = 182 points; 2:1 pictures are 91 high.
    grid()->layoutIfNeeded();
    auto second = grid()->layoutAttributesForItem(ui::IndexPath(1, 0));
    ASSERT_TRUE(second);
    // x = 192 is the 182-point first column plus the 10 points subtracted before halving.
    EXPECT_EQ(second->frame, ui::Rect(192, 0, 182, 91));
}

TEST_F(PixabayPickerTests, ASearchReplacedByANewerOneIsCancelled) {
    // This endpoint does not finish its answer, so the first search is still transferring when it
    // is replaced.
    server_.serveStalled("/stuck/", 1000, {'{'});
    server_.serveText("/api/", answer({{200, 100}, {200, 100}}), "application/json");
    auto settings = ImageSourcesSettings::current();
    const auto usual = settings.pixabayAPIURL;
    settings.pixabayAPIURL = server_.url("/stuck/");
    ImageSourcesSettings::setCurrent(settings);
    search("stuck");
    // Keeps the first request object, because the next search replaces `screen_->pixabayRequest`.
    auto stuck = screen_->pixabayRequest;
    // Waits until the server has seen the stuck request, so the replacement cancels a live
    // transfer rather than one not yet started.
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/stuck/") == 1; }));
    // The stuck request already has its address. Restoring the settings only sends the next search
    // to the normal endpoint.
    settings.pixabayAPIURL = usual;
    ImageSourcesSettings::setCurrent(settings);
    ::testing::internal::CaptureStdout();
    search("fresh");
    // A 5 s limit instead of the default 90 makes a connection that is never dropped fail fast.
    const bool ended = runUntil([&] { return !stuck->isFetching(); }, 5);
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended) << "the replaced search still holds its connection";
    EXPECT_EQ(printed, "") << "a replaced search is no failure";
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 2; }));
}

TEST_F(PixabayPickerTests, NoHitsStopTheSpinnerWithoutAWordAndFailuresSaySo) {
    // An empty hit list is a success, not a failure: the spinner stops, the grid is empty and no
    // message appears.
    server_.serveText("/api/", R"({"hits":[]})", "application/json");
    search("nothing");
    ASSERT_TRUE(runUntil([&] { return !screen_->pixabayRequest->isFetching(); }));
    settle(0.05);
    EXPECT_FALSE(screen_->spinner->isAnimating());
    EXPECT_EQ(grid()->numberOfItems(0), 0);
    EXPECT_TRUE(screen_->messageLabel->isHidden()) << screen_->messageLabel->text();

    // A 400 answer with an HTML body must print exactly one error line that does not contain the
    // API key, and show the message on screen.
    server_.serveText("/api/", "<html>[ERROR 400] bad key</html>", "text/html", 400);
    ::testing::internal::CaptureStdout();
    search("broken");
    EXPECT_TRUE(screen_->spinner->isAnimating());
    ASSERT_TRUE(runUntil([&] { return !screen_->spinner->isAnimating(); }));
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "ERROR: The server returned an error.\n");
    EXPECT_EQ(printed.find(apiKey), std::string::npos);
    EXPECT_FALSE(screen_->messageLabel->isHidden());
    EXPECT_EQ(screen_->messageLabel->text(), "Photos could not be loaded.");
}

// Return both searches and keeps the keyboard up. The next letter is appended to "cat", and the
// second request carries q=cats.
TEST_F(PixabayPickerTests, ReturnSearchesAndTheFieldKeepsTakingLetters) {
    server_.serveText("/api/", answer({{200, 100}}), "application/json");
    auto field = screen_->searchController()->searchBar->searchTextField();
    typeSearch("cat");
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/api/") == 1; }));
    ASSERT_TRUE(field->isFirstResponder()) << "Search put the keyboard away";
    // More letters refine the query, as a keyboard types them.
    ui::TextInput::shared().insertText("s");
    EXPECT_EQ(field->text(), "cats");
    ui::TextInput::shared().pressReturn();
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/api/") == 2; }));
    const auto params = server_.lastParams("/api/");
    ASSERT_EQ(params.count("q"), 1u);
    EXPECT_EQ(params.find("q")->second, "cats");
    EXPECT_TRUE(field->isFirstResponder());
}

// Four ways a search can fail (an error page, a closed port, an empty address and an ftp address)
// must each show the same message, in the window, with the spinner stopped.
TEST_F(PixabayPickerTests, AFailedSearchSaysSoAndTheScreenStaysUsable) {
    std::string closedSite;
    {
        quorbel::testing::LoopbackServer gone; // a loopback port that nothing listens on once it is gone
        closedSite = gone.url("/api/");
    }
    server_.serveText("/api/", "<html>[ERROR 500]</html>", "text/html", 500);
    const auto usual = ImageSourcesSettings::current();
    struct Case {
        const char* what;
        std::string apiURL;
    } cases[] = {{"an error page", usual.pixabayAPIURL},
                 {"nothing listening", closedSite},
                 {"no valid address", ""},
                 {"not a web address", "ftp://127.0.0.1/api/"}};
    for (const auto& c : cases) {
        auto settings = usual;
        settings.pixabayAPIURL = c.apiURL;
        // The address is read when a search starts, so changing the settings before `typeSearch`
        // redirects just that search.
        ImageSourcesSettings::setCurrent(settings);
        ::testing::internal::CaptureStdout();
        typeSearch("cats");
        // The closed port and the bad addresses may take a while to fail, hence the 60 s limit.
        const bool told = runUntil([&] { return !screen_->messageLabel->isHidden(); }, 60);
        (void)::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(told) << c.what << ": the failure says nothing";
        EXPECT_EQ(screen_->messageLabel->text(), "Photos could not be loaded.") << c.what;
        // A message must be attached to a window to be seen, not merely unhidden.
        EXPECT_TRUE(screen_->messageLabel->window()) << c.what;
        EXPECT_FALSE(screen_->spinner->isAnimating()) << c.what;
    }
    window_->setNeedsRedraw();
    auto shot = window_->snapshot();
    ASSERT_TRUE(shot);
    ui::testing::savePNG(*shot, "search-failed.png");

    // The next search still works and its results replace the message; Done still closes.
    ImageSourcesSettings::setCurrent(usual);
    server_.serveText("/api/", answer({{200, 100}}), "application/json");
    typeSearch("dogs");
    // Checked right after typing, before any answer: starting a new search hides the earlier
    // failure message.
    EXPECT_TRUE(screen_->messageLabel->isHidden());
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 1; }));
    EXPECT_TRUE(screen_->messageLabel->isHidden());
    screen_->cancelBarButtonItem()->perform();
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
}

// Three hits can't be downloaded: a file: URL, a javascript: URL, and no large URL at all. Tapping
// any of them must raise an alert and leave the picker open. The fourth hit has an http URL, so
// tapping it picks the image and closes the picker.
TEST_F(PixabayPickerTests, AHitWithoutAWebAddressIsRefusedAndThePickerStays) {
    const std::string preview = server_.url("/preview/0.png");
    const auto hit = [&](const std::string& large) {
        // `large` brings its own trailing comma, so an empty string leaves the "largeImageURL" key
        // out altogether.
        return R"({"previewURL":")" + preview + R"(",)" + large + R"("imageWidth":200,"imageHeight":100})";
    };
    server_.serveText("/api/",
                      R"({"hits":[)" + hit(R"("largeImageURL":"file:///etc/passwd",)") + "," +
                          hit(R"x("largeImageURL":"javascript:alert(1)",)x") + "," + hit("") + "," +
                          hit(R"("largeImageURL":")" + server_.url("/large/3.png") + R"(",)") + "]}",
                      "application/json");
    typeSearch("mixed");
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 4; }));
    grid()->layoutIfNeeded();
    for (int item : {0, 1, 2}) {
        tap(grid()->cellForItem(ui::IndexPath(item, 0)));
        auto notice = std::dynamic_pointer_cast<ui::AlertController>(picker_->presentedViewController());
        ASSERT_TRUE(notice) << "hit " << item << " closed the picker without a word";
        EXPECT_EQ(notice->title, "This photo cannot be downloaded");
        EXPECT_TRUE(delegate_->picked.empty()) << "hit " << item;
        // Waits for the alert's presentation to finish so its button is laid out before it is
        // tapped.
        ASSERT_TRUE(runUntil([&] { return !notice->isBeingPresented(); }));
        tap(notice->buttonForAction(notice->actions().front()));
        ASSERT_TRUE(runUntil([&] { return !picker_->presentedViewController(); })) << "hit " << item;
        // Only the alert went away; the picker itself is still presented by the root controller.
        EXPECT_EQ(root_->presentedViewController(), picker_) << "hit " << item;
    }
    tap(grid()->cellForItem(ui::IndexPath(3, 0)));
    ASSERT_EQ(delegate_->picked.size(), 1u);
    EXPECT_EQ(delegate_->picked[0].imageURL, server_.url("/large/3.png"));
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
}

TEST_F(PixabayPickerTests, PickingAHitHandsItOverThenCloses) {
    // The {0, 50} hit has zero width and must not reach the grid, so only the 640 x 427 hit is
    // left at item 0.
    server_.serveText("/api/", answer({{640, 427}, {0, 50}}), "application/json");
    search("cats");
    ASSERT_TRUE(runUntil([&] { return !screen_->pixabayRequest->isFetching(); }));
    settle(0.05);
    EXPECT_EQ(grid()->numberOfItems(0), 1) << "a zero-width hit is no picture";
    // Calls the grid delegate directly instead of tapping, so the test checks what is handed over,
    // not hit-testing.
    grid()->delegate()->didSelectItem(*grid(), ui::IndexPath(0, 0));
    ASSERT_EQ(delegate_->picked.size(), 1u);
    EXPECT_EQ(delegate_->picked[0],
              (PixabayImage{server_.url("/preview/0.png"), server_.url("/large/0.png"), {640, 427}}));
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
}

TEST_F(PixabayPickerTests, AWiderWindowRebuildsTheColumns) {
    server_.serveText("/api/", answer({{100, 100}, {100, 100}}), "application/json");
    search("squares");
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 2; }));
    // At 500 points wide, each column is floor((500 - 10) / 2) = 245 points.
    ui::transitionWindowToSize(*window_, {500, 667});
    window_->layoutIfNeeded();
    grid()->layoutIfNeeded();
    const double width = grid()->bounds().size.width;
    EXPECT_EQ(width, 500);
    EXPECT_EQ(grid()->layoutAttributesForItem(ui::IndexPath(1, 0))->frame.size.width,
              std::floor((width - 10) / 2));
}

TEST_F(PixabayPickerTests, KeyboardInsetsTheGridAndHidingRestoresIt) {
    // The grid is inset by the keyboard's 300 points minus the part already covered by the view's
    // bottom safe-area inset.
    ui::Keyboard::postWillShow(window_->bounds(), 300, 0);
    settle(0.05);
    EXPECT_EQ(grid()->contentInset(),
              (ui::EdgeInsets{0, 0, 300 - screen_->view()->safeAreaInsets().bottom, 0}));
    EXPECT_EQ(grid()->scrollIndicatorInsets, grid()->contentInset());
    // A will-show notification carrying no keyboard details is posted in between; hiding must
    // still bring the inset back to zero.
    foundation::NotificationCenter::defaultCenter()->post(ui::Keyboard::willShowNotification, {}, {});
    ui::Keyboard::postWillHide(window_->bounds(), 0);
    settle(0.05);
    EXPECT_EQ(grid()->contentInset(), ui::EdgeInsets{});
}

TEST_F(PixabayPickerTests, PreviewsAreKeptAtTheSizeOfTheirCellsWhateverTheFilesDeclare) {
    // One 3000 x 2000 PNG is served under all three preview paths.
    const auto large = image_sources_testing::pngBytes(3000, 2000, {30, 90, 200, 255});
    for (int i = 0; i < 3; ++i)
        server_.serveBytes("/preview/" + std::to_string(i) + ".png", large, "image/png");
    server_.serveText("/api/", answer(std::vector<ui::Size>(3, {3000, 2000})), "application/json");
    search("large");
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 3; }));
    grid()->layoutIfNeeded();
    std::vector<std::shared_ptr<const graphics::Image>> shown;
    ASSERT_TRUE(runUntil(
        [&] {
            // Cleared on every poll, so the count reflects only the images visible in this pass.
            shown.clear();
            for (const auto& cell : grid()->visibleCells())
                if (auto preview = std::dynamic_pointer_cast<PixabayCollectionViewCell>(cell))
                    if (auto image = preview->imageView.lock()->image())
                        shown.push_back(image);
            return shown.size() == 3;
        },
        30));
    // Cells of 182 x 121.33 points at scale 1: a 3:2 picture covers them at 182 x 122 pixels.
    for (const auto& image : shown) {
        EXPECT_LE(image->width(), 183);
        EXPECT_GE(image->width(), 182);
        EXPECT_GE(image->height(), 121);
        EXPECT_LE(image->height(), 123);
    }
}

// Serves downscaled previews of real photos and saves a snapshot once every visible cell shows
// one. The hits declare each photo's full size after orientation is applied.
TEST_F(PixabayPickerTests, SnapshotOfTheSearchGridWithPhotos) {
    const std::filesystem::path photos = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
    std::vector<ui::Size> sizes;
    int index = 0;
    for (const char* name : {"DSCN0010.jpg", "Canon_40D.jpg", "HMD_Nokia_8.3_5G.jpg", "iphone_hdr_YES.jpg",
                             "orientation/portrait_3.jpg", "orientation/landscape_6.jpg"}) {
        auto photo = graphics::fixedOrientation(graphics::imageWithContentsOfFile(photos / name));
        ASSERT_TRUE(photo) << name;
        auto preview =
            graphics::scaledToSize(*photo, 200, std::max(1, 200 * photo->height() / photo->width()));
        server_.serveBytes("/preview/" + std::to_string(index++) + ".png", *graphics::encodePNG(*preview),
                           "image/png");
        sizes.push_back({static_cast<double>(photo->width()), static_cast<double>(photo->height())});
    }
    server_.serveText("/api/", answer(sizes), "application/json");
    search("photos");
    ASSERT_TRUE(runUntil([&] { return grid()->numberOfItems(0) == 6; }));
    grid()->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] {
        int loaded = 0;
        for (const auto& cell : grid()->visibleCells())
            if (auto preview = std::dynamic_pointer_cast<PixabayCollectionViewCell>(cell))
                loaded += preview->imageView.lock()->image() != nullptr;
        // Requires at least one visible cell, so an empty grid can't pass as "all loaded".
        return loaded == static_cast<int>(grid()->visibleCells().size()) && loaded > 0;
    }));
    auto shot = window_->snapshot();
    ASSERT_TRUE(shot);
    ui::testing::savePNG(*shot, "search-grid.png");
}

} // namespace
