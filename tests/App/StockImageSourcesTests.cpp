// The stock-image and stock-photo services in the running app, with a loopback server standing in for the
// web: a new project from a searched image, a stock photo added as a layer, and a download that fails.
#include <gtest/gtest.h>

#include "AppRunSupport.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "ImageSources/ImageDownloader.h"
#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/PixabayPhotoPicker.h"
#include "ImageSources/PixabayPickerViewController.h"
#include "ImageSources/UnsplashPhotoCell.h"
#include "ImageSources/UnsplashPhotoPicker.h"
#include "ImageSources/UnsplashPhotosViewController.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "tests/ImageSources/ImageSourcesTestSupport.h"
#include "tests/media/MovieTestSupport.h"
#include "tests/support/LoopbackServer.h"

using namespace quorbel;

namespace {

// Served as /large.jpg; its 640 × 480 size is what the new layer's image is checked against.
const std::filesystem::path kPhoto = QUORBEL_FIXTURES_DIR "/photos/DSCN0010.jpg";    // 640 × 480
const std::filesystem::path kPreview = QUORBEL_FIXTURES_DIR "/photos/Canon_40D.jpg"; // 100 × 68

// Each test runs the app under the "stock-images" name, with the image sources pointed at a
// loopback server that SetUp fills.
class StockImageSourcesTest : public apptest::AppRunTest {
protected:
    StockImageSourcesTest() : AppRunTest("stock-images") {}

    void SetUp() override {
        AppRunTest::SetUp();
        // A skipped run returns before serving routes or changing the current settings.
        if (IsSkipped())
            return;
        ASSERT_TRUE(std::filesystem::exists(kPhoto) && std::filesystem::exists(kPreview))
            << "missing fixture";
        server.serveBytes("/preview.jpg", media::testing::readFile(kPreview), "image/jpeg");
        server.serveBytes("/large.jpg", media::testing::readFile(kPhoto), "image/jpeg");
        // A 500 with an HTML body, so any download pointed here fails.
        server.serveText("/broken.jpg", "<html>Internal Server Error</html>", "text/html", 500);
        // From here on the services call the loopback server with the key "loopback-key", which
        // the first test finds in the query.
        ImageSourcesSettings::setCurrent(image_sources_testing::loopbackSettings(server, "loopback-key"));
    }
    void TearDown() override {
        AppRunTest::TearDown();
        // Removes the URL handler that the last test installs, whose lambda captures a vector
        // local to that test.
        ui::URLOpener::setHandlerForTesting(nullptr);
        // Puts back the settings from the environment so no later test inherits loopback URLs.
        ImageSourcesSettings::setCurrent(ImageSourcesSettings::fromEnvironment());
    }

    // Taps the grid cell at `item` once the grid has laid it out.
    void tapCell(const std::shared_ptr<ui::CollectionView>& grid, int item) {
        ASSERT_TRUE(grid);
        grid->layoutIfNeeded();
        tap(grid->cellForItem(ui::IndexPath(item, 0)));
    }

    // The add-layer menu's row `title`, from the editor's + button.
    void openAddLayerRow(const std::shared_ptr<EditorViewController>& editor, const std::string& title) {
        // addButtonContainer is held weakly and must be locked before the tap.
        tap(editor->layersMenu->addButtonContainer.lock());
        chooseRow(presented<LayersAddViewController>(), title);
    }

    quorbel::testing::LoopbackServer server;
};

TEST_F(StockImageSourcesTest, SearchedImageBecomesTheFirstLayerOfANewProject) {
    // Two hits: the first downloads the 640 × 480 fixture, the second the failing page; only the
    // first is tapped here, but the grid must show both.
    server.serveText("/api/",
                     R"({"total":2,"hits":[{"previewURL":")" + server.url("/preview.jpg") +
                         R"(","largeImageURL":")" + server.url("/large.jpg") +
                         R"(","imageWidth":640,"imageHeight":480},{"previewURL":")" +
                         server.url("/preview.jpg") + R"(","largeImageURL":")" + server.url("/broken.jpg") +
                         R"(","imageWidth":100,"imageHeight":68}]})",
                     "application/json");
    // The routes are in place before the app starts searching.
    start();
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    tap(browser->newView.lock());
    auto panel = sourcePanel(*browser);
    ASSERT_TRUE(panel);
    // Tile 2 is the one that presents the PixabayPhotoPicker.
    tap(panel->tiles()[2]);
    auto picker = presented<PixabayPhotoPicker>();
    ASSERT_TRUE(picker) << "the Pixabay tile opens the search screen";
    auto search = picker->photoPickerViewController;

    // Typing a text and Return searches the service.
    auto field = search->searchController()->searchBar->searchTextField();
    tap(field);
    // TextInput writes into the first responder, so the field must be editing before the text and
    // Return are sent.
    ASSERT_TRUE(field->isFirstResponder()) << "a tap on the search field starts editing";
    ui::TextInput::shared().insertText("harbour");
    ui::TextInput::shared().pressReturn();
    ASSERT_TRUE(waitFor([&] { return search->collectionView()->numberOfItems(0) == 2; }));
    const auto params = server.lastParams("/api/");
    // Checking the count first makes the dereference of find below valid.
    ASSERT_EQ(params.count("q"), 1u);
    EXPECT_EQ(params.find("q")->second, "harbour");
    EXPECT_EQ(params.find("key")->second, "loopback-key");
    snapshot("1-search-results.png");

    // The picked result downloads, and its crop screen's Done opens the editor on the new project.
    tapCell(search->collectionView(), 0);
    auto crop = presented<CropViewController>();
    ASSERT_TRUE(crop) << "the download ends on the crop screen";
    // One request for the full image: the crop screen shows the downloaded file, fetched once.
    EXPECT_EQ(server.requestCount("/large.jpg"), 1);
    snapshot("2-crop-downloaded.png");
    tap(apptest::findButton(crop->view(), "Done"));
    ASSERT_TRUE(openedEditor());
    ASSERT_TRUE(root->projectController);
    const auto layers = root->projectController->model->layers();
    ASSERT_FALSE(layers.empty());
    auto image = layers.front()->image();
    ASSERT_TRUE(image);
    // 640 × 480 are kPhoto's own pixel dimensions.
    EXPECT_EQ(image->width(), 640) << "the original crop keeps the photo's pixels";
    EXPECT_EQ(image->height(), 480);
    snapshot("3-editor-with-downloaded-photo.png");
}

TEST_F(StockImageSourcesTest, UnsplashRowAddsThePickedPhotoAndAFailedDownloadAddsNothing) {
    // Builds one photo object whose full URL is the given path and whose thumbnail is the shared
    // preview.
    const auto photo = [&](const std::string& id, const std::string& full) {
        return R"({"id":")" + id + R"(","width":640,"height":480,"urls":{"full":")" + server.url(full) +
               R"(","small":")" + server.url("/preview.jpg") +
               R"("},"user":{"username":"ann","name":"Ann"}})";
    };
    server.serveText("/unsplash/photos",
                     "[" + photo("good", "/large.jpg") + "," + photo("bad", "/broken.jpg") + "]",
                     "application/json");
    start();
    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
    auto controller = root->projectController;
    ASSERT_TRUE(controller);
    // Counted after the blank project opens, so later counts compare against this baseline.
    const auto layersBefore = controller->model->layers().size();

    // Returns null when no picker is presented; the wait for two photos is not asserted here, so
    // callers check the count.
    const auto openPicker = [&]() -> std::shared_ptr<UnsplashPhotosViewController> {
        openAddLayerRow(editor, "Unsplash");
        auto picker = presented<UnsplashPhotoPicker>();
        if (!picker)
            return nullptr;
        auto screen = picker->photosViewController();
        waitFor([&] { return screen->photos().size() == 2; });
        return screen;
    };

    // An error page instead of the photo: the download screen goes and the project keeps its layers.
    auto screen = openPicker();
    ASSERT_TRUE(screen) << "the Unsplash row opens the stock-photo picker";
    ASSERT_EQ(screen->photos().size(), 2u);
    snapshot("4-stock-photos.png");
    // Item 1 is photo "bad", whose full URL gives the 500 page.
    tapCell(screen->collectionView(), 1);
    // Both conditions together: the request reached the server, and the download screen has gone.
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/broken.jpg") == 1 && !topPresented(); }))
        << "the download screen closes after the failed download";
    // Gives a late layer a chance to appear before the count is compared.
    settle(0.5);
    EXPECT_EQ(controller->model->layers().size(), layersBefore);
    EXPECT_FALSE(topPresented());

    // The photo itself: a new layer, selected.
    screen = openPicker();
    ASSERT_TRUE(screen);
    tapCell(screen->collectionView(), 0);
    ASSERT_TRUE(waitFor([&] {
        return controller->model->layers().size() == layersBefore + 1 && !topPresented() &&
               controller->selectedLayer;
    })) << "the photo becomes the selected layer and the picker goes";
    auto added = controller->selectedLayer;
    ASSERT_TRUE(added);
    EXPECT_EQ(added, controller->model->layers().back()) << "the new layer is on top and selected";
    auto image = added->image();
    ASSERT_TRUE(image);
    // 640 / 480 = 4/3; the ratio is checked rather than exact pixels.
    EXPECT_NEAR(double(image->width()) / image->height(), 4.0 / 3.0, 0.01) << "the photo's 4:3 shape";
    snapshot("5-stock-photo-layer.png");
}

TEST_F(StockImageSourcesTest, FailedSearchesSaySoOnBothPathsAndTheCloseButtonStillWorks) {
    std::string closedSite;
    {
        // The server is destroyed at the end of the block, leaving its base URL with no listener,
        // so every request to it fails to connect.
        quorbel::testing::LoopbackServer gone; // a loopback port that nothing listens on once it is gone
        closedSite = gone.baseURL();
    }
    auto settings = image_sources_testing::loopbackSettings(server, "loopback-key");
    // Only the two API URLs point at the closed site; the rest of the settings stay on the live
    // server.
    settings.pixabayAPIURL = closedSite + "/api/";
    settings.unsplashAPIURL = closedSite + "/unsplash";
    ImageSourcesSettings::setCurrent(settings);
    start();
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);

    // Waits for the picker's message and closes the picker with its own button.
    const auto expectToldAndClose = [&](const std::shared_ptr<ui::ViewController>& picker,
                                        const std::shared_ptr<ui::Label>& message, const std::string& close,
                                        const std::string& what) {
        // A 60-second limit, since a failed connection can take longer than the default wait.
        ASSERT_TRUE(waitFor([&] { return !message->isHidden(); }, 60))
            << what << ": the failure says nothing";
        EXPECT_EQ(message->text(), "Photos could not be loaded.") << what;
        snapshot(what + ".png");
        // The Pixabay picker closes with "Done", the Unsplash one with "Cancel".
        tap(apptest::findButton(picker->view(), close));
        ASSERT_TRUE(waitFor([&] { return !topPresented(); })) << what << ": the picker stays";
    };
    const auto searchPixabay = [&](const std::shared_ptr<PixabayPhotoPicker>& picker,
                                   const std::string& what) {
        ASSERT_TRUE(picker) << what;
        auto search = picker->photoPickerViewController;
        tap(search->searchController()->searchBar->searchTextField());
        ui::TextInput::shared().insertText("harbour");
        ui::TextInput::shared().pressReturn();
        expectToldAndClose(picker, search->messageLabel, "Done", what);
    };

    // From the new-project panel.
    tap(browser->newView.lock());
    auto panel = sourcePanel(*browser);
    ASSERT_TRUE(panel);
    tap(panel->tiles()[2]);
    searchPixabay(presented<PixabayPhotoPicker>(), "6-new-project-pixabay-failed");
    ASSERT_EQ(browser->sourceView.lock(), panel) << "the panel stays open for another choice";
    // Tile 1 presents the UnsplashPhotoPicker.
    tap(panel->tiles()[1]);
    auto stock = presented<UnsplashPhotoPicker>();
    ASSERT_TRUE(stock);
    expectToldAndClose(stock, stock->photosViewController()->messageLabel(), "Cancel",
                       "7-new-project-unsplash-failed");

    // From the add-layer menu.
    tap(browser->sourceOverlay());
    // Drops the test's strong reference so that the browser's weak sourceView can expire.
    panel.reset();
    ASSERT_TRUE(waitFor([&] { return !browser->sourceView.lock(); })) << "the panel stays";
    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
    openAddLayerRow(editor, "Pixabay");
    searchPixabay(presented<PixabayPhotoPicker>(), "8-add-layer-pixabay-failed");
    openAddLayerRow(editor, "Unsplash");
    stock = presented<UnsplashPhotoPicker>();
    ASSERT_TRUE(stock);
    expectToldAndClose(stock, stock->photosViewController()->messageLabel(), "Cancel",
                       "9-add-layer-unsplash-failed");
}

// A page where one photographer's name holds a byte that is no UTF-8 and another's an unpaired surrogate
// escape keeps both photos, the names shown with U+FFFD; the second photographer's address of 10,000
// characters cannot open, and the notice that says so keeps its OK in the window, where a tap closes it.
TEST_F(StockImageSourcesTest, BadNamesKeepTheirPageAndALongProfileLinkThatCannotOpenIsToldWithOKInTheWindow) {
    const auto photo = [&](const std::string& id, const std::string& username, const std::string& name) {
        return R"({"id":")" + id + R"(","width":640,"height":480,"urls":{"full":")" +
               server.url("/large.jpg") + R"(","small":")" + server.url("/preview.jpg") +
               R"("},"user":{"username":")" + username + R"(","name":")" + name + R"("}})";
    };
    server.serveText("/unsplash/photos",
                     "[" + photo("a", "ann", "Ann\xFF") + "," +
                         photo("b", std::string(10'000, 'b'), "Bo \\ud800") + "]",
                     "application/json");
    std::vector<std::string> tried;
    // Records each URL asked for and reports failure, which is what makes the app show its notice.
    ui::URLOpener::setHandlerForTesting([&](const std::string& url) {
        tried.push_back(url);
        return false;
    });
    start();
    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
    openAddLayerRow(editor, "Unsplash");
    auto picker = presented<UnsplashPhotoPicker>();
    ASSERT_TRUE(picker);
    auto screen = picker->photosViewController();
    // Stops on either outcome, so a failed page is reported below with its message text rather
    // than by a timeout.
    ASSERT_TRUE(waitFor([&] { return screen->photos().size() == 2 || !screen->messageLabel()->isHidden(); }));
    ASSERT_EQ(screen->photos().size(), 2u) << "the page said: " << screen->messageLabel()->text();
    // The UTF-8 bytes of the replacement character U+FFFD.
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(screen->photos()[0].user.name, "Ann" + replacement);
    EXPECT_EQ(screen->photos()[1].user.name, "Bo " + replacement);
    snapshot("10-stock-photos-bad-names.png");

    screen->collectionView()->layoutIfNeeded();
    // Item 1 is photographer "b", the one with the 10,000-character username.
    auto cell = std::dynamic_pointer_cast<UnsplashPhotoCell>(
        screen->collectionView()->cellForItem(ui::IndexPath(1, 0)));
    ASSERT_TRUE(cell);
    tap(cell->userButton.lock());
    auto notice = presented<ui::AlertController>();
    ASSERT_TRUE(notice) << "nothing said the link did not open";
    ASSERT_EQ(tried.size(), 1u);
    // Longer than the username alone, so the whole name reached the opener.
    EXPECT_GT(tried[0].size(), 10'000u);
    EXPECT_EQ(notice->title, "The link could not be opened");
    auto ok = notice->buttonForAction(notice->actions().front());
    ASSERT_TRUE(ok);
    // A nil target converts to window coordinates, the same space as the window's bounds.
    const ui::Rect drawn = ok->convert(ok->bounds(), nullptr);
    const ui::Rect window = delegate->window()->bounds();
    EXPECT_TRUE(drawn.minY() >= window.minY() && drawn.maxY() <= window.maxY() &&
                drawn.minX() >= window.minX() && drawn.maxX() <= window.maxX())
        << "OK drawn at y " << drawn.minY() << "–" << drawn.maxY() << " in a window " << window.height()
        << " high";
    snapshot("11-stock-photo-link-notice.png");
    tap(ok);
    // Closing the notice leaves the picker on top again.
    ASSERT_TRUE(waitFor([&] { return topPresented() == picker; })) << "OK did not close the notice";
}

} // namespace
