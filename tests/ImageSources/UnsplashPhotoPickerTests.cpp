/*
 * Tests the stock photo picker against a local HTTP server fixture that serves a latest-photos
 * list and a search endpoint, and records each request's Authorization header. Each test opens the
 * picker through open(), waits on the run loop with runUntil until the photos screen has loaded,
 * then drives it with taps, search calls or the shared text input and checks what reached
 * RecordingStockDelegate. Several tests replace the server handler before open() so that the first
 * page carries malformed, unsafe or never-finishing data. The standalone tests at the end check
 * profile address building and the JSON parser directly.
 */
#include "ImageSourcesTestSupport.h"

#include "ImageSources/UnsplashPhotoCell.h"
#include "ImageSources/UnsplashPhotoPicker.h"
#include "ImageSources/UnsplashPhotosViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace quorbel;

namespace {

using image_sources_testing::ScreenTest;

// Records every delegate callback so tests can assert exactly which of pick, cancel or
// photographer selection happened, and how often.
class RecordingStockDelegate : public UnsplashPhotoPickerDelegate {
public:
    // One entry per didSelectPhotos call, each holding that call's photos, so both the call count
    // and the size of each selection can be checked.
    std::vector<std::vector<UnsplashPhoto>> picked;
    std::vector<UnsplashUser> users;
    int cancels = 0;
    void didSelectPhotos(UnsplashPhotoPicker&, const std::vector<UnsplashPhoto>& photos) override {
        picked.push_back(photos);
    }
    void photoPickerDidCancel(UnsplashPhotoPicker&) override { ++cancels; }
    void didSelectUser(UnsplashPhotoPicker&, const UnsplashUser& user) override { users.push_back(user); }
};

// Builds one photo record as JSON text: the full URL is base/full/id, the small one is
// base/small/id, and the display name is "Name " plus the user. id and user are spliced in
// unescaped, which the bad-name test relies on to inject a raw byte and escape sequences.
std::string photoJSON(const std::string& id, int w, int h, const std::string& base, const std::string& user) {
    return R"({"id":")" + id + R"(","width":)" + std::to_string(w) + R"(,"height":)" + std::to_string(h) +
           R"(,"urls":{"full":")" + base + "/full/" + id + R"(","small":")" + base + "/small/" + id +
           R"("},"user":{"username":")" + user + R"(","name":"Name )" + user + R"("}})";
}

class UnsplashPhotoPickerTests : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Latest page: two valid photos plus a record with only an id, so every wait for exactly 2
        // photos also checks that the incomplete record is dropped.
        server_.get("/unsplash/photos", [this](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.set_content("[" + photoJSON("a", 400, 300, server_.baseURL(), "ann") + "," +
                                     photoJSON("b", 300, 400, server_.baseURL(), "bob") +
                                     ",{\"id\":\"no-size\"}]",
                                 "application/json");
        });
        // Search answers by query: "fail" gets a 401 with an error body, "nothing" gets an empty
        // results array, and anything else gets the single photo c by user cy.
        server_.get("/unsplash/search/photos", [this](const httplib::Request& request,
                                                      httplib::Response& response) {
            remember(request);
            if (request.get_param_value("query") == "fail") {
                response.status = 401;
                response.set_content(R"({"errors":["OAuth error"]})", "application/json");
                return;
            }
            if (request.get_param_value("query") == "nothing") {
                response.set_content(R"({"results":[]})", "application/json");
                return;
            }
            response.set_content(R"({"results":[)" + photoJSON("c", 100, 100, server_.baseURL(), "cy") + "]}",
                                 "application/json");
        });
    }
    // Handlers run on the server's thread, so the header is stored under the mutex and read under
    // it in the test.
    void remember(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        authorization_ = request.get_header_value("Authorization");
    }
    // The recording delegate is attached before presentation so that no callback is missed; the
    // returned grid screen is what the tests then wait on.
    std::shared_ptr<UnsplashPhotosViewController> open() {
        picker_ = UnsplashPhotoPicker::make(UnsplashPhotoPickerConfiguration::fromSettings());
        picker_->photoPickerDelegate = delegate_;
        presentAndWait(picker_);
        return picker_->photosViewController();
    }

    std::mutex mutex_;
    std::string authorization_;
    std::shared_ptr<UnsplashPhotoPicker> picker_;
    std::shared_ptr<RecordingStockDelegate> delegate_ = std::make_shared<RecordingStockDelegate>();
};

TEST_F(UnsplashPhotoPickerTests, OpensOnTheLatestPhotosAndPicksOneWithItsFullAddress) {
    auto screen = open();
    // Two photos means the latest page arrived and the id-only record was left out.
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 2; }));
    {
        std::lock_guard lock(mutex_);
        // The request must carry a Client-ID authorization, here followed by 64 'a' characters.
        EXPECT_EQ(authorization_, "Client-ID " + std::string(64, 'a'));
    }
    EXPECT_FALSE(screen->spinner()->isAnimating());

    // The photographer's name on a cell is a control of its own: a tap on it is for the name, not the photo.
    screen->collectionView()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<UnsplashPhotoCell>(
        screen->collectionView()->cellForItem(ui::IndexPath(0, 0)));
    ASSERT_TRUE(cell);
    // The cell holds its button weakly, so lock() gets the button while the cell is alive.
    tap(cell->userButton.lock());
    ASSERT_EQ(delegate_->users.size(), 1u);
    EXPECT_EQ(delegate_->users[0].username, "ann");
    EXPECT_TRUE(delegate_->picked.empty()) << "the tap on the name picked the photo too";
    EXPECT_TRUE(root_->presentedViewController()) << "the picker stays up for a photographer";

    // Item 1 is photo b; selecting it calls the delegate once, with a one-photo list whose full
    // URL points back at the server.
    screen->didSelectItem(*screen->collectionView(), ui::IndexPath(1, 0));
    ASSERT_EQ(delegate_->picked.size(), 1u);
    ASSERT_EQ(delegate_->picked[0].size(), 1u);
    EXPECT_EQ(delegate_->picked[0][0].url(UnsplashPhotoSize::full), server_.url("/full/b"));
    EXPECT_EQ(delegate_->picked[0][0].user.username, "bob");
}

TEST_F(UnsplashPhotoPickerTests, SearchesReplaceThePageAndFailuresSaySo) {
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 2; }));
    // The query contains a space and an ampersand; lastParams must read it back as the same text,
    // so it has to survive the trip to the server.
    screen->search("sea & sky");
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 1; }));
    EXPECT_EQ(server_.lastParams("/unsplash/search/photos").find("query")->second, "sea & sky");
    // A 401 clears the grid, stops the spinner and shows the failure text, rather than keeping the
    // previous results.
    screen->search("fail");
    ASSERT_TRUE(runUntil([&] { return !screen->messageLabel()->isHidden(); }));
    EXPECT_EQ(screen->messageLabel()->text(), "Photos could not be loaded.");
    EXPECT_TRUE(screen->photos().empty());
    EXPECT_FALSE(screen->spinner()->isAnimating());
}

TEST_F(UnsplashPhotoPickerTests, NoHitsLeaveAnEmptyGridWithoutAWord) {
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 2; }));
    screen->search("nothing");
    // An empty result is a success, so the wait is on the spinner: a photo count of zero alone
    // can't tell loading from done.
    ASSERT_TRUE(runUntil([&] { return !screen->spinner()->isAnimating(); }));
    EXPECT_TRUE(screen->photos().empty());
    EXPECT_EQ(screen->collectionView()->numberOfItems(0), 0);
    // The label text is streamed so that a failure shows what the page said.
    EXPECT_TRUE(screen->messageLabel()->isHidden()) << screen->messageLabel()->text();
}

TEST_F(UnsplashPhotoPickerTests, ReturnSearchesAndTheFieldKeepsTakingLetters) {
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 2; }));
    auto field = screen->searchBar()->searchTextField();
    tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    // Text goes through the shared text input to the first responder, so the field must keep focus
    // after the first search for the second insert to land.
    ui::TextInput::shared().insertText("sea");
    ui::TextInput::shared().pressReturn();
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 1; }));
    ASSERT_TRUE(field->isFirstResponder()) << "Search put the keyboard away";
    ui::TextInput::shared().insertText(" sky");
    EXPECT_EQ(field->text(), "sea sky");
    ui::TextInput::shared().pressReturn();
    // The test waits for the second request and then for the spinner, so lastParams reads the
    // finished second query and not the first.
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/unsplash/search/photos") == 2; }));
    ASSERT_TRUE(runUntil([&] { return !screen->spinner()->isAnimating(); }));
    const auto params = server_.lastParams("/unsplash/search/photos");
    // Exactly one query parameter, holding the whole edited text.
    ASSERT_EQ(params.count("query"), 1u);
    EXPECT_EQ(params.find("query")->second, "sea sky");
}

TEST_F(UnsplashPhotoPickerTests, APhotoWithoutAWebAddressIsRefusedAndThePickerStays) {
    // Photo f has a non-web full URL and photo n has none; both keep a valid small URL, so they
    // still show in the grid.
    server_.get("/unsplash/photos", [this](const httplib::Request&, httplib::Response& response) {
        const std::string small = server_.url("/small/a");
        response.set_content(
            R"([{"id":"f","width":400,"height":300,"urls":{"full":"file:///etc/passwd","small":")" + small +
                R"("}},{"id":"n","width":400,"height":300,"urls":{"small":")" + small + R"("}}])",
            "application/json");
    });
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 2; }));
    screen->collectionView()->layoutIfNeeded();
    for (int item : {0, 1}) {
        tap(screen->collectionView()->cellForItem(ui::IndexPath(item, 0)));
        // Tapping either photo must present an alert on the picker itself instead of calling the
        // delegate.
        auto notice = std::dynamic_pointer_cast<ui::AlertController>(picker_->presentedViewController());
        ASSERT_TRUE(notice) << "photo " << item << " said nothing";
        EXPECT_EQ(notice->title, "This photo cannot be downloaded");
        EXPECT_TRUE(delegate_->picked.empty()) << "photo " << item;
        // The alert's button is tapped only after its presentation ends.
        ASSERT_TRUE(runUntil([&] { return !notice->isBeingPresented(); }));
        tap(notice->buttonForAction(notice->actions().front()));
        // Dismissing the alert leaves the picker presented on the root, so the loop can repeat for
        // the second photo.
        ASSERT_TRUE(runUntil([&] { return !picker_->presentedViewController(); })) << "photo " << item;
        EXPECT_EQ(root_->presentedViewController(), picker_);
    }
}

TEST_F(UnsplashPhotoPickerTests, ABadNameShowsReplacementCharactersAndThePageStays) {
    // A byte that is no UTF-8 and surrogate escapes without their pair, each in one record only.
    server_.get("/unsplash/photos", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content("[" + photoJSON("a", 400, 300, server_.baseURL(), "ann\xFF") + "," +
                                 photoJSON("b", 300, 400, server_.baseURL(), "bob\\ud800") + "," +
                                 photoJSON("c", 300, 300, server_.baseURL(), "\\udc00cy") + "," +
                                 photoJSON("d", 300, 300, server_.baseURL(), "dee") + "]",
                             "application/json");
    });
    auto screen = open();
    // The wait ends on either four photos or an error message, so a parse failure ends it early
    // and the next assertion prints the message.
    ASSERT_TRUE(
        runUntil([&] { return screen->photos().size() == 4 || !screen->messageLabel()->isHidden(); }));
    ASSERT_EQ(screen->photos().size(), 4u) << "the page said: " << screen->messageLabel()->text();
    EXPECT_TRUE(screen->messageLabel()->isHidden());
    // These are the UTF-8 bytes of U+FFFD; each bad byte or lone surrogate becomes one such
    // character in place.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string names[] = {"Name ann" + replacement, "Name bob" + replacement,
                                 "Name " + replacement + "cy", "Name dee"};
    screen->collectionView()->layoutIfNeeded();
    for (int item = 0; item < 4; ++item) {
        EXPECT_EQ(screen->photos()[std::size_t(item)].user.name, names[item]);
        auto cell = std::dynamic_pointer_cast<UnsplashPhotoCell>(
            screen->collectionView()->cellForItem(ui::IndexPath(item, 0)));
        ASSERT_TRUE(cell) << item;
        // The cell's name button must show the same repaired name as the model.
        EXPECT_EQ(cell->userButton.lock()->currentTitle(), names[item]);
    }
}

TEST_F(UnsplashPhotoPickerTests, ASearchReplacedByANewerOneLetsItsConnectionGo) {
    // The latest photos never come; the server notes when the app hangs up on them.
    auto hungUp = std::make_shared<std::atomic<bool>>(false);
    // The handler sends nothing: it polls every 20 ms for up to 20 seconds while the client stays
    // connected, then records whether it stopped because the sink was no longer writable.
    server_.get("/unsplash/photos", [hungUp](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [hungUp](size_t, httplib::DataSink& sink) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (sink.is_writable() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            *hungUp = !sink.is_writable();
            // Returning false ends the response without sending data.
            return false;
        });
    });
    auto screen = open();
    // Makes sure the latest-photos request is open on the server before the search replaces it.
    ASSERT_TRUE(runUntil([&] { return server_.requestCount("/unsplash/photos") == 1; }));
    screen->search("sea");
    // The 5-second limit is well under the handler's 20-second wait, so only a dropped connection
    // can set hungUp in time.
    EXPECT_TRUE(runUntil([&] { return hungUp->load(); }, 5))
        << "the replaced request still holds its connection";
    // The search result still arrives after the hung request is dropped.
    ASSERT_TRUE(runUntil([&] { return screen->photos().size() == 1; }));
}

TEST_F(UnsplashPhotoPickerTests, CancelClosesAndTellsTheDelegate) {
    open();
    // The left bar item on the photos screen is the cancel control; performing it dismisses the
    // picker and reports one cancel.
    ui::navigationItem(*picker_->photosViewController())->leftBarButtonItem()->perform();
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    EXPECT_EQ(delegate_->cancels, 1);
}

TEST(UnsplashProfileTests, ProfileAddressesAreHttpPagesOfTheUser) {
    // The username follows "/@", with characters such as slash and space percent-escaped, as the
    // second case shows.
    EXPECT_EQ(UnsplashPhotoPicker::profileAddress("https://example.org", "ann_b"),
              "https://example.org/@ann_b");
    EXPECT_EQ(UnsplashPhotoPicker::profileAddress("https://example.org", "a/../b c"),
              "https://example.org/@a%2F..%2Fb%20c");
    // A non-http base, an empty username or an empty base all yield no address.
    EXPECT_FALSE(UnsplashPhotoPicker::profileAddress("file://", "ann"));
    EXPECT_FALSE(UnsplashPhotoPicker::profileAddress("https://example.org", ""));
    EXPECT_FALSE(UnsplashPhotoPicker::profileAddress("", "ann"));
}

TEST(UnsplashRequestTests, AnswersParseFromListsOrResults) {
    auto bytes = [](const std::string& text) { return quorbel::net::Data(text.begin(), text.end()); };
    // Non-JSON text gives no result at all, while an empty object parses to an empty list.
    EXPECT_FALSE(UnsplashRequest::parse(bytes("<html>")));
    EXPECT_TRUE(UnsplashRequest::parse(bytes("{}"))->empty());
    auto photos =
        UnsplashRequest::parse(bytes(R"({"results":[{"id":"x","width":2,"height":1,"urls":{"thumb":"t"}},
                                                             {"id":"y","width":"2","height":1}]})"));
    ASSERT_EQ(photos->size(), 1u);
    EXPECT_EQ((*photos)[0].url(UnsplashPhotoSize::thumb), "t");
    EXPECT_FALSE((*photos)[0].url(UnsplashPhotoSize::full));

    // Impossible sizes are dropped and a page holds at most the 30 photos it asks for.
    std::string list = R"([{"id":"huge","width":9e18,"height":1},{"id":"flat","width":5,"height":0},
                           {"id":"negative","width":-2,"height":3})";
    // Three impossible sizes come first, then 40 valid records; the dropped ones don't count
    // toward the cap of 30, so the page holds ids 0 through 29.
    for (int i = 0; i < 40; ++i)
        list += R"(,{"id":")" + std::to_string(i) + R"(","width":400,"height":300})";
    photos = UnsplashRequest::parse(bytes(list + "]"));
    ASSERT_EQ(photos->size(), 30u);
    EXPECT_EQ(photos->front().identifier, "0");
    EXPECT_EQ(photos->back().identifier, "29");
}

} // namespace
