/*
 * Tests the home projects browser by showing it in a test window and driving it the way a user
 * would, with taps, drags, wheel notches, window resizes and direct calls to its source-panel
 * methods. The BrowserTest fixture seeds projects into the host's view context, shows a fresh
 * browser wired to a delegate that records what it opens and creates, and reads the store back
 * through a second container to see what was really saved. The tests cover the newest-first grid
 * order, the column layout at several widths, deleting from the options sheet, the source panel,
 * link buttons that fail to open, photo-library permission, damaged photos, orientation, and
 * scrolling. Tests that present something from another queue wait on the run loop before checking
 * the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "HomeProjects/HomeButton.h"
#include "HomeProjects/HomeProjectHeader.h"
#include "HomeProjects/HomeProjectNewView.h"
#include "HomeProjects/HomeProjectsViewController.h"
#include "HomeTestSupport.h"
#include "ImageSources/UnsplashPhotoCell.h"
#include "ImageSources/UnsplashPhotoPicker.h"
#include "ImageSources/UnsplashPhotosViewController.h"
#include "Model/ProjectsDataModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "tests/ImageSources/ImageSourcesTestSupport.h"
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;

namespace {

// Records each project the browser asks to open, in order, and counts calls to createProject; the
// image, crop and size arguments of createProject are ignored.
class RecordingBrowserDelegate : public HomeProjectsViewControllerDelegate {
public:
    void openProject(HomeProjectsViewController&, const std::shared_ptr<ProjectМО>& project) override {
        opened.push_back(project);
    }
    void createProject(HomeProjectsViewController&, std::shared_ptr<const graphics::Image>,
                       const std::optional<CropModel::Crop>&, double, double) override {
        ++created;
    }
    std::vector<std::shared_ptr<ProjectМО>> opened;
    // Compared against 1 after two crops, to show that a repeated crop creates only one project.
    int created = 0;
};

class BrowserTest : public hometest::HomeScreenTest {
protected:
    void SetUp() override {
        // The base setup may skip the test; the early return keeps a skipped test from touching
        // user defaults.
        HomeScreenTest::SetUp();
        if (IsSkipped())
            return;
        (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    }
    // The project is only inserted into the host's view context; callers must call
    // host->saveContext() before showBrowser() for the browser and storedIds() to see it.
    // `updated` sets the last-update date that decides grid order, and `seed` is passed to
    // patternImage for the 120 × 120 preview.
    std::shared_ptr<ProjectМО> addProject(double updated, int seed) {
        auto project = ProjectМО::make(host->persistentContainer()->viewContext());
        project->setId(foundation::UUID());
        project->setDateLastUpdate(foundation::Date(updated));
        project->setPreview(modeltest::patternImage(120, 120, seed));
        return project;
    }
    // Each call builds a new controller and replaces `browser`, so any view or cell taken from the
    // previous one belongs to a browser that is no longer current.
    std::shared_ptr<HomeProjectsViewController> showBrowser() {
        browser = HomeProjectsViewController::make();
        browser->delegate = delegate;
        show(browser);
        return browser;
    }
    // The photo library answers on its own queue: runs the loop until the browser presents something,
    // then lets the presentation end.
    void waitForPresentation() {
        // Only a failed expectation, not a stop: the caller's ASSERT on the cast that follows
        // catches a missing presentation.
        EXPECT_TRUE(waitFor([&] { return browser->presentedViewController() != nullptr; }));
        settle(1);
    }
    std::size_t storedProjects() { return storedIds().size(); }
    // The ids in the store file, read through a second container.
    std::set<std::string> storedIds() {
        // A separate container opened on the home folder sees only what has reached the file, so
        // unsaved deletions in the host's context are not counted.
        auto container = modeltest::projectsContainer(home.path());
        std::set<std::string> ids;
        for (const auto& p : container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest()))
            ids.insert(p->id()->uuidString());
        return ids;
    }
    // The options sheet of the project in grid cell `item`.
    std::shared_ptr<ui::AlertController> optionsSheet(int item) {
        // Only section 0 is used; a cell that is not a HomeProjectCell, or not currently laid out,
        // gives nullptr and the caller's ASSERT fails.
        auto cell = std::dynamic_pointer_cast<HomeProjectCell>(
            browser->collectionView.lock()->cellForItem(ui::IndexPath(item, 0)));
        if (!cell)
            return nullptr;
        // Tapping the options button presents the sheet; settle(1) lets the presentation finish
        // before it is read back.
        tap(cell->optionsButton());
        settle(1);
        return std::dynamic_pointer_cast<ui::AlertController>(browser->presentedViewController());
    }

    std::shared_ptr<RecordingBrowserDelegate> delegate = std::make_shared<RecordingBrowserDelegate>();
    std::shared_ptr<HomeProjectsViewController> browser;
};

// With no projects saved, the placeholder must be created, inserted into the view tree, and sit
// exactly 80 points down.
TEST_F(BrowserTest, EmptyStoreShowsThePlaceholder80PointsBelowTheGridTop) {
    showBrowser();
    ASSERT_TRUE(browser->noProjectsView);
    EXPECT_DOUBLE_EQ(browser->noProjectsView->frame().origin.y, 80);
    EXPECT_TRUE(browser->noProjectsView->superview());
    snapshot("home-browser-empty.png");
}

TEST_F(BrowserTest, ThreeProjectsNewestFirstAndATapOpensOnce) {
    // Dates are added out of order (1000, 3000, 2000) so the check proves the browser sorts by
    // last update, newest first, rather than by insertion order.
    auto older = addProject(1000, 1);
    auto newest = addProject(3000, 2);
    auto middle = addProject(2000, 3);
    host->saveContext();
    showBrowser();
    ASSERT_EQ(browser->projects.size(), 3u);
    EXPECT_EQ(browser->projects[0]->id(), newest->id());
    EXPECT_EQ(browser->projects[1]->id(), middle->id());
    EXPECT_EQ(browser->projects[2]->id(), older->id());
    EXPECT_FALSE(browser->noProjectsView);
    snapshot("home-browser-three-projects.png");

    auto grid = browser->collectionView.lock();
    auto cell = grid->cellForItem(ui::IndexPath(1, 0));
    ASSERT_TRUE(cell);
    tap(cell);
    // The second tap on the same cell must not open the project again; the delegate must record
    // exactly one open, of the middle project.
    tap(cell);
    ASSERT_EQ(delegate->opened.size(), 1u);
    EXPECT_EQ(delegate->opened[0]->id(), middle->id());
}

TEST_F(BrowserTest, EveryTileStandsInOneOfTheGridsColumnsAtEveryWidth) {
    // Columns from the width: compact grids aim at 160-point tiles with 20-point gaps (375 / 170 ≈ 2.2,
    // 500 / 170 ≈ 2.9), regular ones at 210 with 35 (1000 / 227.5 ≈ 4.4). Column k starts at
    // k × (width + gap) / columns.
    struct Width {
        double points;
        int columns;
        double gap;
    };
    // Pitch is (width + gap) / columns: 375 points gives (375 + 20) / 2 = 197.5 with 177.5-point
    // tiles; 500 gives 520 / 3 ≈ 173.33 with ≈ 153.33-point tiles; 1000 gives 1035 / 4 = 258.75
    // with 223.75-point tiles.
    const Width widths[] = {{375, 2, 20}, {500, 3, 20}, {1000, 4, 35}};
    // Projects accumulate across iterations, so pass `count` has exactly `count` projects, each
    // browser shown afresh after the latest save.
    for (int count = 1; count <= 4; ++count) {
        addProject(1000.0 * count, count);
        host->saveContext();
        showBrowser();
        for (const Width& width : widths) {
            SCOPED_TRACE(::testing::Message() << count << " projects, " << width.points << " points wide");
            // The height stays at 667 so only the width decides the column count.
            ui::transitionWindowToSize(*window_, {width.points, 667});
            settle(1);
            auto grid = browser->collectionView.lock();
            const double pitch = (width.points + width.gap) / width.columns;
            for (int i = 0; i < count; ++i) {
                auto cell = grid->cellForItem(ui::IndexPath(i, 0));
                ASSERT_TRUE(cell) << "tile " << i;
                // Tile i sits in column i % columns; with 3 projects at 375 points, tile 2 wraps
                // to column 0 at x = 0.
                EXPECT_NEAR(cell->frame().minX(), (i % width.columns) * pitch, 1e-6) << "tile " << i;
                EXPECT_NEAR(cell->frame().width(), pitch - width.gap, 1e-6) << "tile " << i;
            }
            // Snapshots are taken only for several tiles in two or three columns.
            if (count > 1 && width.columns < 4)
                snapshot("home-browser-" + std::to_string(count) + "-projects-" +
                         std::to_string(width.columns) + "-columns.png");
        }
    }
}

TEST_F(BrowserTest, DeletingTheLastProjectSavesAtOnceAndShowsThePlaceholder) {
    addProject(1000, 1);
    host->saveContext();
    showBrowser();
    auto sheet = optionsSheet(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Project options");
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[1]->title(), "Cancel");
    sheet->performAction(sheet->actions()[0]);
    settle(1);
    EXPECT_TRUE(browser->projects.empty());
    EXPECT_EQ(storedProjects(), 0u) << "deleting saves the store at once";
    ASSERT_TRUE(browser->noProjectsView);
    EXPECT_TRUE(browser->noProjectsView->superview());
}

TEST_F(BrowserTest, DeletingTheMiddleProjectKeepsTheOtherTwo) {
    auto older = addProject(1000, 1);
    auto newest = addProject(3000, 2);
    addProject(2000, 3);
    host->saveContext();
    showBrowser();
    auto sheet = optionsSheet(1);
    ASSERT_TRUE(sheet);
    sheet->performAction(sheet->actions()[0]);
    settle(1);
    ASSERT_EQ(browser->projects.size(), 2u);
    EXPECT_EQ(browser->projects[0]->id(), newest->id());
    EXPECT_EQ(browser->projects[1]->id(), older->id());
    EXPECT_EQ(storedIds(), (std::set<std::string>{newest->id()->uuidString(), older->id()->uuidString()}));
}

TEST_F(BrowserTest, DeletingAtTheEndOfAScrolledGridClosesItUpAtOnce) {
    for (int i = 0; i < 7; ++i)
        addProject(1000.0 * (7 - i), i + 1); // item i of the grid
    host->saveContext();
    showBrowser();
    auto grid = browser->collectionView.lock();
    // A finger pushes the grid past its end; it comes to rest there.
    const auto middle = grid->convert(grid->bounds().center(), nullptr);
    // Ten moves of 60 points each drag the finger 600 points up over a sixth of a second, flinging
    // the content toward its end.
    touch(1, ui::TouchPhase::began, middle);
    for (int step = 1; step <= 10; ++step) {
        advance(1.0 / 60);
        touch(1, ui::TouchPhase::moved, middle - ui::Point{0, 60.0 * step});
    }
    touch(1, ui::TouchPhase::ended, middle - ui::Point{0, 600});
    settle(2);
    snapshot("home-browser-delete-before.png");

    // Seven tiles in two columns fill three rows and leave item 6 alone on the fourth.
    auto sheet = optionsSheet(6); // the lone tile of the last row
    ASSERT_TRUE(sheet);
    // Tapping the delete button itself, instead of calling performAction, goes through the sheet's
    // own dismissal.
    tap(sheet->buttonForAction(sheet->actions()[0]));
    // The sheet goes, then the grid closes up: a second of frames, and no touch.
    for (int frame = 0; frame < 60; ++frame)
        advance(1.0 / 60);
    ASSERT_EQ(browser->projects.size(), 6u);
    auto shown = window_->presentedFrame();
    ASSERT_TRUE(shown);
    ui::testing::savePNG(*shown, "home-browser-delete-after.png");

    // A fresh layout of six items on a 375-point compact grid: two columns of 177.5-point tiles 197.5
    // points apart, below the 80-point header, 102 points of inset after the last row; the grid rests at
    // its end.
    const double gridHeight = grid->bounds().size.height;
    // 80 + 3 × 177.5 + 2 × 20 + 102 = 754.5 points of content for three rows; the offset is that
    // minus the grid's height, the furthest it can scroll.
    const double contentHeight = 80 + 3 * 177.5 + 2 * 20 + 102;
    const double offset = contentHeight - gridHeight;
    EXPECT_DOUBLE_EQ(grid->contentSize().height, contentHeight);
    EXPECT_DOUBLE_EQ(grid->contentOffset().y, offset);
    const double gridTop = grid->convert(grid->bounds().origin, nullptr).y; // the grid's top in the window
    for (int i = 0; i < 6; ++i) {
        // For tile 5 this is x = 197.5 and y = gridTop + 80 + 2 × 197.5 − offset, in window
        // coordinates.
        const ui::Rect expected{(i % 2) * 197.5, gridTop + 80 + (i / 2) * 197.5 - offset, 177.5, 177.5};
        // A tile whose bottom is at or above the grid's top is scrolled out and may have no cell,
        // so it is skipped rather than asserted.
        if (expected.maxY() <= gridTop)
            continue; // above the grid's bounds
        auto cell = grid->cellForItem(ui::IndexPath(i, 0));
        ASSERT_TRUE(cell) << "tile " << i;
        EXPECT_EQ(cell->convert(cell->bounds(), nullptr), expected) << "tile " << i;
    }

    // The window shows what a browser opened afresh on the six projects and scrolled to its end shows.
    showBrowser();
    auto freshGrid = browser->collectionView.lock();
    freshGrid->setContentOffset(freshGrid->maximumContentOffset());
    settle(1);
    // Forces a redraw so the snapshot reflects the new browser, not the frame the window last
    // presented.
    window_->setNeedsRedraw();
    auto fresh = window_->snapshot();
    ASSERT_TRUE(fresh);
    ui::testing::savePNG(*fresh, "home-browser-delete-fresh.png");
    EXPECT_EQ(ui::testing::differingPixels(*shown, *fresh), 0u)
        << "a blank stretch where the tiles should be";
}

TEST_F(BrowserTest, TheOptionsButtonShowsOnlyTheSheetAndItsDeleteButtonRemovesTheProject) {
    auto older = addProject(1000, 1);
    addProject(2000, 2);
    host->saveContext();
    showBrowser();
    auto grid = browser->collectionView.lock();

    auto sheet = optionsSheet(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Project options");
    // The options button sits on the tile, so this checks that its tap does not also reach the
    // tile and open the project.
    EXPECT_TRUE(delegate->opened.empty()) << "the tap on the options button opened the project too";

    tap(sheet->buttonForAction(sheet->actions()[0]));
    settle(1);
    EXPECT_EQ(browser->presentedViewController(), nullptr);
    ASSERT_EQ(browser->projects.size(), 1u);
    EXPECT_EQ(browser->projects[0]->id(), older->id());
    // The collection view's own item count must drop too, not just the browser's project list.
    EXPECT_EQ(grid->numberOfItems(0), 1);
    EXPECT_EQ(storedIds(), std::set<std::string>{older->id()->uuidString()});
    EXPECT_TRUE(delegate->opened.empty());

    // Anywhere else on the tile still opens it.
    tap(grid->cellForItem(ui::IndexPath(0, 0)));
    ASSERT_EQ(delegate->opened.size(), 1u);
    EXPECT_EQ(delegate->opened[0]->id(), older->id());
}

TEST_F(BrowserTest, SourcePanelOpensTo200AndTheOverlayClosesItBackTo74WithANewTile) {
    showBrowser();
    auto firstTile = browser->newView.lock();
    ASSERT_TRUE(firstTile);
    tap(firstTile);
    settle(1);
    // Both the height constraint and the laid-out frame are checked, so a constraint changed
    // without a layout pass would fail.
    EXPECT_DOUBLE_EQ(browser->bottomContainerHeight.lock()->constant(), 200);
    EXPECT_DOUBLE_EQ(browser->bottomContainer.lock()->frame().size.height, 200);
    auto panel = browser->sourceView.lock();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->tiles().size(), 4u);
    EXPECT_EQ(panel->tiles()[3]->title(), "Blank");
    // Opening the panel removes the new-project tile from the view tree.
    EXPECT_FALSE(firstTile->superview());
    snapshot("home-source-panel.png");
    // Every tile's icon stands out from the pale tile behind it.
    auto image = window_->snapshot();
    ASSERT_TRUE(image);
    auto pixelAt = [&](const std::shared_ptr<HomeButton>& tile, ui::Point local) {
        auto p = tile->convert(local, nullptr);
        // Points are doubled to reach pixels, so this assumes the window snapshot is taken at two
        // pixels per point.
        return image->pixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    };
    for (const auto& tile : panel->tiles()) {
        // The tile colour is sampled 4 points in from the left edge at mid height, assumed to lie
        // outside the icon.
        auto tileColour = pixelAt(tile, {4, tile->bounds().height() / 2});
        auto icon = tile->iconView()->frame();
        int strongest = 0;
        // Half-point steps visit every pixel of the icon's frame at two pixels per point; the
        // frame is passed as a point in the tile's coordinates.
        for (double x = icon.minX() + 0.5; x < icon.maxX(); x += 0.5)
            for (double y = icon.minY() + 0.5; y < icon.maxY(); y += 0.5) {
                auto c = pixelAt(tile, {x, y});
                strongest = std::max(strongest, std::abs(c.r - tileColour.r) + std::abs(c.g - tileColour.g) +
                                                    std::abs(c.b - tileColour.b));
            }
        // The largest summed red, green and blue difference must exceed 300 of a possible 765, so
        // every icon needs at least one clearly contrasting pixel.
        EXPECT_GT(strongest, 300) << tile->title();
    }

    // A point near the top of a 375-point-wide window, above the 200-point panel.
    tapAt({187, 100}); // on the dim overlay above the panel
    settle(1);
    EXPECT_DOUBLE_EQ(browser->bottomContainerHeight.lock()->constant(), 74);
    EXPECT_FALSE(browser->sourceOverlay());
    EXPECT_FALSE(panel->superview());
    auto newTile = browser->newView.lock();
    ASSERT_TRUE(newTile);
    // Closing builds a new tile rather than reinserting the old one, and it must end fully opaque
    // after its appearance animation.
    EXPECT_NE(newTile, firstTile);
    EXPECT_DOUBLE_EQ(newTile->alpha(), 1);
}

TEST_F(BrowserTest, FollowAndWatchTheTutorialsSayWhenNothingOpensThem) {
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", false);
    // With the fixture's replaced link opener, each button below is expected to tell the user its
    // link did not open.
    replaceLinkOpener();
    showBrowser();
    auto popup = browser->instagramPopup();
    ASSERT_TRUE(popup);
    tap(popup->followButton());
    expectToldLinkDidNotOpen(browser, "Follow");
    // The placeholder's tutorials button is reachable only after the pop-up is closed.
    tap(popup->closeButton());
    settle(1);
    ASSERT_TRUE(browser->noProjectsView);
    tap(browser->noProjectsView->tutorialsButton());
    expectToldLinkDidNotOpen(browser, "Watch the tutorials");
}

TEST_F(BrowserTest, APhotographersNameOpensTheProfileWithoutPickingThePhotoAndSaysWhenNothingOpensIt) {
    quorbel::testing::LoopbackServer server;
    // The loopback server answers the photo list with one photo whose full and small URLs point
    // back at the same server and whose user is "ann".
    server.get("/unsplash/photos", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"([{"id":"a","width":400,"height":300,"urls":{"full":")" +
                                 server.url("/full/a") + R"(","small":")" + server.url("/small/a") +
                                 R"("},"user":{"username":"ann","name":"Ann"}}])",
                             "application/json");
    });
    // The current settings are kept and pointed at the loopback server with a test key, then
    // restored at the end so other tests see the originals.
    const auto savedSettings = ImageSourcesSettings::current();
    ImageSourcesSettings::setCurrent(image_sources_testing::loopbackSettings(server, "key"));
    replaceLinkOpener();
    showBrowser();
    browser->sourceDidSelectUnsplash();
    waitForPresentation();
    auto picker = std::dynamic_pointer_cast<UnsplashPhotoPicker>(browser->presentedViewController());
    ASSERT_TRUE(picker);
    auto photos = picker->photosViewController();
    // The photo list arrives asynchronously; the loop runs until exactly one photo is loaded.
    ASSERT_TRUE(waitFor([&] { return photos->photos().size() == 1; }));
    settle(1);
    // Forces layout so the collection view has a cell for item 0 before it is looked up.
    window_->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<UnsplashPhotoCell>(
        photos->collectionView()->cellForItem(ui::IndexPath(0, 0)));
    ASSERT_TRUE(cell);

    tap(cell->userButton.lock());
    // Exactly one link, the photographer's profile page built from the loopback server's address
    // and the username.
    ASSERT_EQ(linksTried, std::vector<std::string>{server.url("/web/@ann")});
    expectToldLinkDidNotOpen(picker, "the photographer's name");
    // The picker must still be the presented controller; picking the photo would replace or
    // dismiss it.
    EXPECT_EQ(browser->presentedViewController(), picker) << "the tap on the name also picked the photo";
    ImageSourcesSettings::setCurrent(savedSettings);
}

TEST_F(BrowserTest, FollowPopUpKeyIsSetByCloseOnlyAndTheFollowFallsBackToTheWebPage) {
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", false);
    std::vector<std::string> opened;
    // Every URL is recorded and reported as opened, so the test sees which address the follow
    // button chose.
    ui::URLOpener::setHandlerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // No app claims any link, so the follow button can only go to the web page.
    ui::AppLinks::setHandlerLookupForTesting([](const std::string&) { return false; });
    showBrowser();
    auto popup = browser->instagramPopup();
    ASSERT_TRUE(popup);
    // The banner lies over the top of the browser; the header's title and About button are wholly under it,
    // not cut across with a sliver showing below.
    std::shared_ptr<HomeProjectHeader> header;
    // The header is one of the grid's subviews; the last HomeProjectHeader found is used.
    for (const auto& v : browser->collectionView.lock()->subviews())
        if (auto h = std::dynamic_pointer_cast<HomeProjectHeader>(v))
            header = h;
    ASSERT_TRUE(header);
    double bannerBottom = popup->convert(popup->bounds(), nullptr).maxY();
    for (const auto& part :
         std::initializer_list<std::shared_ptr<ui::View>>{header->titleLabel(), header->aboutButton()}) {
        auto frame = header->convert(part->frame(), nullptr);
        // Each header part must end at or above the banner's bottom edge, so none of it peeks out
        // below.
        EXPECT_LE(frame.maxY(), bannerBottom) << "a header part shows below the banner";
    }
    tap(popup->followButton());
    // Following alone must leave the key unset, so the pop-up would show again.
    EXPECT_FALSE(foundation::UserDefaults::standard()->boolean("hasShownInstagram").value_or(false));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("/quorbel/"), std::string::npos);

    tap(popup->closeButton());
    settle(1);
    // Closing the pop-up is what sets the key, and the pop-up leaves the view tree.
    EXPECT_TRUE(foundation::UserDefaults::standard()->boolean("hasShownInstagram").value_or(false));
    EXPECT_FALSE(popup->superview());
    // The test handlers are cleared at the end so later tests use the default opener and lookup.
    ui::URLOpener::setHandlerForTesting(nullptr);
    ui::AppLinks::setHandlerLookupForTesting(nullptr);
}

} // namespace

namespace {

TEST_F(BrowserTest, BlankOpensTheCropScreenAndOneCropMakesOneProject) {
    showBrowser();
    browser->sourceDidSelectBlank();
    settle(1);
    auto crop = std::dynamic_pointer_cast<CropViewController>(browser->presentedViewController());
    ASSERT_TRUE(crop);
    // The blank source opens the crop screen without an image.
    EXPECT_FALSE(crop->image);
    CropModel crops;
    browser->didCrop(*crop, nullptr, crops.ratios.front(), {2000, 2000});
    // A second crop with the same arguments must not create a second project.
    browser->didCrop(*crop, nullptr, crops.ratios.front(), {2000, 2000});
    settle(1);
    EXPECT_EQ(delegate->created, 1);
    // After the crop the crop screen is dismissed.
    EXPECT_FALSE(browser->presentedViewController());
}

} // namespace

namespace {

TEST_F(BrowserTest, PhotoAccessDecidesBetweenThePickerAndTheSettingsAlert) {
    struct Case {
        const char* what;
        // When set, this answer is given once before the browser exists, so the library's stored
        // status is already decided when the test taps.
        std::optional<bool> earlierAnswer; // a question answered before this test's tap
        bool answer;                       // the answer to this tap's question, when one is asked
        bool showsPicker;
    } cases[] = {
        {"undetermined, then granted", std::nullopt, true, true},
        {"undetermined, then refused", std::nullopt, false, false},
        {"refused earlier", false, false, true},
    };
    for (const auto& c : cases) {
        auto folder = home.path() / c.what;
        // Each case gets its own folder, so one case's stored permission cannot carry into the
        // next.
        auto library = photos::PhotoLibrary::make({folder / "pictures", folder / "authorization"});
        bool answer = c.earlierAnswer.value_or(c.answer);
        // The prompt reads `answer` by reference: it first replies with the earlier answer, then
        // with this case's answer once it is reassigned below.
        library->setAuthorizationPrompt([&answer](auto reply) { reply(answer); });
        if (c.earlierAnswer) {
            std::atomic<bool> done = false;
            library->requestAuthorization([&](photos::AuthorizationStatus) { done = true; });
            // The earlier request finishes on the library's queue; the loop runs until its
            // callback flips `done`.
            ASSERT_TRUE(waitFor([&] { return done.load(); }));
            answer = c.answer;
        }
        showBrowser();
        // The library is injected after showBrowser(), replacing the new browser's default one
        // before any source is chosen.
        browser->photoLibrary = library;
        browser->sourceDidSelectPhotos();
        ASSERT_TRUE(waitFor([&] { return browser->presentedViewController() != nullptr; })) << c.what;
        settle(1);
        auto presented = browser->presentedViewController();
        ASSERT_TRUE(presented) << c.what;
        // By this table, an earlier refusal still gives the picker, and only a fresh refusal gives
        // the "Photos" alert with a single OK action.
        if (c.showsPicker) {
            EXPECT_TRUE(std::dynamic_pointer_cast<photos::ImagePickerController>(presented)) << c.what;
        } else {
            auto alert = std::dynamic_pointer_cast<ui::AlertController>(presented);
            ASSERT_TRUE(alert) << c.what;
            EXPECT_EQ(alert->title, "Photos");
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0]->title(), "OK");
        }
        // Dismissing without animation clears the presentation before the next case builds a new
        // browser.
        browser->dismiss(false);
        settle(1);
    }
}

} // namespace

namespace {

TEST_F(BrowserTest, ADamagedPhotoSaysItCannotBeOpenedAndAnotherCanStillBePicked) {
    auto folder = home.path() / "library";
    // The pictures folder holds empty.jpg, truncated.jpg and good.jpg, matched to tiles by name.
    photos::testing::writeDamagedAndGoodPhotos(folder / "pictures");
    auto library = photos::PhotoLibrary::make({folder / "pictures", folder / "authorization"});
    library->setAuthorizationPrompt([](auto reply) { reply(true); });
    showBrowser();
    browser->photoLibrary = library;
    browser->sourceDidSelectPhotos();
    waitForPresentation();
    auto picker =
        std::dynamic_pointer_cast<photos::ImagePickerController>(browser->presentedViewController());
    ASSERT_TRUE(picker);
    for (const char* damaged : {"empty.jpg", "truncated.jpg"}) {
        auto tile = photos::testing::pickerTile(*picker, damaged);
        ASSERT_TRUE(tile) << damaged;
        tap(tile);
        // The photo is read off the main thread; its alert comes when the read fails.
        std::shared_ptr<ui::AlertController> alert;
        waitFor([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(picker->presentedViewController());
            // Waiting until the alert has finished presenting keeps the tap below from landing
            // during its animation.
            return alert && !alert->isBeingPresented();
        });
        ASSERT_TRUE(alert) << damaged << " is not ignored";
        EXPECT_EQ(alert->title, "Cannot Open Photo");
        if (std::string(damaged) == "truncated.jpg")
            snapshot("home-damaged-photo-alert.png");
        ASSERT_EQ(alert->actions().size(), 1u);
        tap(alert->buttonForAction(alert->actions()[0]));
        EXPECT_TRUE(waitFor([&] { return !picker->presentedViewController(); })) << damaged;
        // Dismissing the error alert leaves the picker presented, so the user can choose again.
        EXPECT_EQ(browser->presentedViewController(), picker) << "the picker stays for another choice";
    }
    tap(photos::testing::pickerTile(*picker, "good.jpg"));
    std::shared_ptr<CropViewController> crop;
    waitFor([&] {
        crop = std::dynamic_pointer_cast<CropViewController>(browser->presentedViewController());
        return crop && !crop->isBeingPresented();
    });
    ASSERT_TRUE(crop) << "a good photo still opens the crop screen";
    ASSERT_TRUE(crop->image);
    // The good photo's decoded width must be 640; no project is created until a crop is made.
    EXPECT_EQ(crop->image->width(), 640);
    EXPECT_EQ(delegate->created, 0);
}

TEST_F(BrowserTest, ALibraryPhotoReachesTheCropScreenUpright) {
    // Stored 450 × 600 with orientation 6: upright it is a 600 × 450 landscape.
    const auto folder = home.path() / "pictures";
    const auto photo = photos::testing::photoInFolder(folder, "orientation/landscape_6.jpg", "photo.jpg");
    ASSERT_FALSE(photo.empty()) << "missing fixture";
    auto library = photos::PhotoLibrary::make({folder, home.path() / "authorization"});
    library->setAuthorizationPrompt([](auto reply) { reply(true); });

    showBrowser();
    browser->photoLibrary = library;
    browser->sourceDidSelectPhotos();
    ASSERT_TRUE(waitFor([&] { return browser->presentedViewController() != nullptr; }));
    settle(1);
    auto picker =
        std::dynamic_pointer_cast<photos::ImagePickerController>(browser->presentedViewController());
    ASSERT_TRUE(picker);
    // The photo is picked directly by file path rather than by tapping its tile.
    ASSERT_TRUE(picker->pick(photo));
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<CropViewController>(browser->presentedViewController()) != nullptr;
    }));
    auto crop = std::dynamic_pointer_cast<CropViewController>(browser->presentedViewController());
    ASSERT_TRUE(crop->image);
    EXPECT_EQ(crop->image->width(), 600);
    EXPECT_EQ(crop->image->height(), 450);
    // The image reaching the crop screen has its pixels already turned upright, not a 450 × 600
    // image tagged with a rotation.
    EXPECT_EQ(crop->image->orientation(), graphics::ImageOrientation::up);
}

TEST_F(BrowserTest, TheWheelScrollsTheGridAndATallerWindowAfterDeletionsShowsItsTopAgain) {
    for (int i = 0; i < 14; ++i)
        addProject(1000.0 * (14 - i), i + 1); // item i of the grid
    host->saveContext();
    showBrowser();
    // At 430 × 667 the fourteen tiles overflow the grid, so it can scroll.
    ui::transitionWindowToSize(*window_, {430, 667});
    settle(1);
    auto grid = browser->collectionView.lock();
    ASSERT_TRUE(grid);
    const ui::Point overGrid = grid->convert(grid->bounds().center(), nullptr);

    // Notch by notch to the end of the grid.
    int notches = 0;
    // sendWheel returns false once a notch no longer scrolls; the 100-notch cap stops the loop if
    // it never does.
    while (window_->sendWheel({overGrid, {0, 120}}) && notches < 100)
        ++notches;
    // More than one notch proves the wheel scrolls in steps rather than jumping straight to the
    // end.
    EXPECT_GT(notches, 1);
    settle(1);
    ASSERT_GT(grid->maximumContentOffset().y, 0);
    EXPECT_EQ(grid->contentOffset(), grid->maximumContentOffset());
    EXPECT_TRUE(delegate->opened.empty()) << "the wheel opened a project";

    // Item 13 is deleted first, so item 12 is still item 12 when its sheet is opened next.
    for (int item : {13, 12}) {
        auto sheet = optionsSheet(item);
        ASSERT_TRUE(sheet) << "tile " << item;
        tap(sheet->buttonForAction(sheet->actions()[0]));
        settle(1);
    }
    ASSERT_EQ(browser->projects.size(), 12u);

    ui::transitionWindowToSize(*window_, {430, 932});
    settle(1);
    snapshot("home-browser-taller-after-deletions.png");
    const ui::EdgeInsets inset = grid->contentInset();
    // Content plus top and bottom insets must fit within the taller grid's height, leaving nothing
    // to scroll.
    ASSERT_LE(grid->contentSize().height + inset.top + inset.bottom, grid->bounds().height())
        << "the twelve projects fit the taller grid";
    // With nothing to scroll, the grid must have returned to its minimum offset instead of keeping
    // the offset from before the resize.
    EXPECT_EQ(grid->contentOffset(), grid->minimumContentOffset());
    // The title and the About button show below the grid's top edge.
    std::shared_ptr<HomeProjectHeader> header;
    for (const auto& child : grid->subviews())
        if (auto found = std::dynamic_pointer_cast<HomeProjectHeader>(child); found && !found->isHidden())
            header = found;
    ASSERT_TRUE(header);
    const double gridTop = grid->convert(grid->bounds(), nullptr).minY();
    for (const auto& part : {std::static_pointer_cast<ui::View>(header->titleLabel()),
                             std::static_pointer_cast<ui::View>(header->aboutButton())})
        EXPECT_GE(part->convert(part->bounds(), nullptr).minY(), gridTop);

    // Everything fits: neither the wheel nor a finger moves it.
    EXPECT_FALSE(window_->sendWheel({overGrid, {0, 120}}));
    touch(1, ui::TouchPhase::began, overGrid);
    // A 300-point drag over the grid must also leave it at its minimum offset once it settles.
    for (int step = 1; step <= 10; ++step) {
        advance(1.0 / 60);
        touch(1, ui::TouchPhase::moved, overGrid - ui::Point{0, 30.0 * step});
    }
    touch(1, ui::TouchPhase::ended, overGrid - ui::Point{0, 300});
    settle(2);
    EXPECT_EQ(grid->contentOffset(), grid->minimumContentOffset());
}

} // namespace
