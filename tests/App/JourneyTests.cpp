// The product from first start, driven through the real window with touches: new project from Blank,
// the editor (a layer, a stroke, pause and play, a video and a live photo exported), closing, the browser
// showing it, and starting again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/AppLayerImageSources.h"
#include "AppRunSupport.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "platform/graphics/ExifReader.h"
#include "platform/media/MovieFileReader.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/MouseFingers.h"
#include "tests/media/MovieTestSupport.h"
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;
using apptest::findButton;

namespace {

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder,
                                           const std::string& extension = "") {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (extension.empty() || entry.path().extension() == extension)
            files.push_back(entry.path());
    return files;
}

class JourneyTest : public apptest::AppRunTest {
protected:
    JourneyTest() : AppRunTest("journey") {}

    // Each snapshot first checks what the window presents: once the screen's animations are over, the frame
    // on show must be the one the view tree draws now, not one left from the middle of a transition.
    void snapshot(const std::string& name) {
        expectPresentedScreenIsCurrent(name);
        AppRunTest::snapshot(name);
    }
    void expectPresentedScreenIsCurrent(const std::string& step) {
        // Once the animations are over, the display link draws where they left things.
        auto window = delegate->window();
        animationsEnd();
        const auto frames = window->framesRendered();
        waitFor([&] { return !window->needsRedraw() || window->framesRendered() > frames; }, 20);
        const auto name = std::filesystem::path(step).stem().string();
        ui::testing::expectPresentedFrameIsCurrent(*delegate->window(), folder + "/" + name);
    }
    // Whether a stroke on the canvas paints the selected layer's displacement map: its node is built and
    // the displacement brush is the canvas's tool.
    bool strokesPaint(EditorViewController& editor) const {
        auto host = editor.canvasHost();
        auto layer = root->projectController ? root->projectController->selectedLayer : nullptr;
        return host && layer && layer->id() && host->hasLayerModel(*layer->id()) &&
               host->editControllerKind() == EditControllerKind::displace;
    }
    // Frames as slow as on a busy machine: longer than what is left of a transition after its first frame.
    void slowFrames(bool slow) {
        delegate->window()->afterFrameForTesting =
            slow ? std::function<void()>([] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); })
                 : nullptr;
    }
};

TEST_F(JourneyTest, BlankProjectThroughTheEditorAndBackAcrossRestarts) {
    // A displacement stroke dragged with the mouse across the canvas view (points in its own space).
    auto paintStroke = [this](EditorViewController& editor, ui::Point start, ui::Point end) {
        auto canvasView = editor.canvas->view();
        const auto from = canvasView->convert(start, nullptr);
        const auto to = canvasView->convert(end, nullptr);
        ui::MouseFingers mouse;
        delegate->window()->sendTouches(mouse.press(ui::MouseFingers::Button::left, false, from));
        for (int i = 1; i <= 20; ++i) {
            settle(0.02);
            delegate->window()->sendTouches(mouse.drag(from + (to - from) * (i / 20.0)));
        }
        delegate->window()->sendTouches(mouse.release(to));
    };
    // The top layer's stored displacement map, read back from the store.
    auto storedMap = [this] {
        auto layers = root->projectController->model->layers();
        return layers.empty() ? nullptr : layers.back()->displaceImage();
    };
    std::shared_ptr<const graphics::Image> mapBeforeQuit;
    // The first run's screens live in this block and are gone before it quits, as they are in the app:
    // nothing a test holds may keep one observing the next run.
    std::optional<std::string> openedKey;
    {
        // First start: the empty browser.
        start();
        slowFrames(true);
        auto browser = child<HomeProjectsViewController>();
        ASSERT_TRUE(browser);
        EXPECT_TRUE(browser->noProjectsView);
        snapshot("1-first-start.png");

        // New project → Blank → the crop screen → Done → the editor on a new project.
        tap(browser->newView.lock());
        auto panel = sourcePanel(*browser);
        ASSERT_TRUE(panel);
        expectPresentedScreenIsCurrent("1b-sources");
        tap(panel->tiles()[3]);
        auto crop = presented<CropViewController>();
        ASSERT_TRUE(crop);
        snapshot("2-crop.png");
        tap(findButton(crop->view(), "Done"));
        auto editor = openedEditor();
        ASSERT_TRUE(editor);
        EXPECT_FALSE(child<HomeProjectsViewController>()) << "the browser goes when a project is created";
        ASSERT_TRUE(root->projectController);
        openedKey = foundation::UserDefaults::standard()->string(AppShell::opendProjectUUIDKey);
        ASSERT_TRUE(openedKey);
        snapshot("3-editor.png");
        slowFrames(false);

        // A layer from a library photo through the add-layer menu, a displacement stroke played with the
        // mouse, then a 5-second video through Export and Save.
        auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
        ASSERT_TRUE(sources);
        const auto libraryFolder = home.path() / "picked";
        const auto photo = photos::testing::photoInFolder(libraryFolder, "DSCN0010.jpg", "photo.jpg");
        ASSERT_FALSE(photo.empty()) << "missing fixture";
        sources->photoLibrary = photos::PhotoLibrary::make(
            {.folder = libraryFolder, .authorizationFile = home.path() / "picked-auth"});
        tap(editor->layersMenu->addButtonContainer.lock());
        auto addMenu = presented<LayersAddViewController>();
        ASSERT_TRUE(addMenu);
        chooseRow(addMenu, "Photos");
        auto picker = presented<photos::ImagePickerController>();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->pick(photo));
        ASSERT_TRUE(waitFor([&] { return root->projectController->selectedLayer && !topPresented(); }));
        expectPresentedScreenIsCurrent("3a-photo-picked");
        auto layer = root->projectController->selectedLayer;
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->displaceImage());

        ASSERT_TRUE(waitFor([&] { return strokesPaint(*editor); })) << "the brush is never ready";
        paintStroke(*editor, {80, 200}, {260, 260});
        ASSERT_TRUE(waitFor([&] { return layer->displaceImage() != nullptr; })) << "the stroke is stored";
        snapshot("3b-layer-with-stroke.png");

        // Pause and play in the menu bar: while paused the canvas keeps drawing with the loop held at its
        // start; a second tap lets it run again.
        auto canvas = editor->canvas;
        auto node = canvas->layerNode(*layer->id());
        ASSERT_TRUE(node);
        auto playPause = editor->menu->playPauseButton.lock();
        ASSERT_TRUE(playPause);
        EXPECT_EQ(playPause->currentImage(), ui::ImageAssets::named("icon-pause"));
        ASSERT_TRUE(waitFor([&] { return node->animateBy != 0; })) << "the loop plays";
        tap(playPause);
        EXPECT_FALSE(canvas->isPlaying);
        EXPECT_EQ(playPause->currentImage(), ui::ImageAssets::named("icon-play"));
        const auto frameBefore = canvas->lastFrameRenderTime;
        EXPECT_TRUE(waitFor([&] { return canvas->lastFrameRenderTime != frameBefore; }))
            << "frames are still drawn";
        EXPECT_EQ(node->animateBy, 0);
        EXPECT_EQ(canvas->time, 0);
        snapshot("3b2-paused.png");
        tap(playPause);
        EXPECT_TRUE(canvas->isPlaying);
        EXPECT_EQ(playPause->currentImage(), ui::ImageAssets::named("icon-pause"));
        EXPECT_TRUE(waitFor([&] { return canvas->time > 0.2f && node->animateBy != 0; }))
            << "the loop runs again";

        auto library = photos::PhotoLibrary::shared();
        const auto filesBefore = filesIn(library->folder(), ".mov");
        tap(findButton(editor->view(), "Export"));
        auto sheet = presented<ExportViewController>();
        ASSERT_TRUE(sheet);
        snapshot("3c-export-sheet.png");
        tap(sheet->saveButton.lock());
        auto& defaults = *foundation::UserDefaults::standard();
        ASSERT_TRUE(waitFor(
            [&] { return defaults.integer(ExportViewController::kSaveCompleteCountKey).value_or(0) > 0; },
            300))
            << "the export finishes";
        // The count is written when the export ends; the copy into the library finishes on its own.
        std::vector<std::filesystem::path> movies;
        ASSERT_TRUE(waitFor([&] {
            movies = filesIn(library->folder(), ".mov");
            return movies.size() > filesBefore.size();
        })) << "the movie reaches the library";
        ASSERT_EQ(movies.size(), filesBefore.size() + 1);
        const auto movie = output / "layer-stroke.mov";
        std::filesystem::remove(movie);
        for (const auto& m : movies)
            if (std::find(filesBefore.begin(), filesBefore.end(), m) == filesBefore.end())
                std::filesystem::copy_file(m, movie);
        const auto probe = media::testing::probeMovie(movie);
        ASSERT_TRUE(probe) << "ffprobe could not read " << movie;
        EXPECT_EQ(probe->stream(0, "codec_name"), "h264");
        EXPECT_EQ(probe->stream(0, "nb_read_frames"), "150");
        EXPECT_NEAR(std::stod(probe->container("duration").value_or("0")), 5.0, 1e-3);

        // The same sheet, Live Wallpaper tab: the library receives a still and a movie paired by one
        // identifier.
        ASSERT_EQ(topPresented(), sheet) << "the sheet stays for more exports";
        const auto before = filesIn(library->folder());
        tap(sheet->tabs[1]);
        EXPECT_TRUE(sheet->exportFormat().isLivePhoto());
        snapshot("3d-live-photo-tab.png");
        tap(sheet->saveButton.lock());
        ASSERT_TRUE(waitFor(
            [&] { return defaults.integer(ExportViewController::kSaveCompleteCountKey).value_or(0) > 1; },
            300))
            << "the live photo export finishes";
        std::vector<std::filesystem::path> added;
        ASSERT_TRUE(waitFor([&] {
            added.clear();
            // Copies still being written are hidden until they are renamed into place.
            for (const auto& f : filesIn(library->folder()))
                if (std::find(before.begin(), before.end(), f) == before.end() &&
                    f.filename().string().front() != '.')
                    added.push_back(f);
            return added.size() >= 2;
        })) << "the still and the movie reach the library";
        ASSERT_EQ(added.size(), 2u);
        std::sort(added.begin(), added.end(),
                  [](const auto& a, const auto& b) { return a.extension() < b.extension(); });
        const auto& still = added[0];
        const auto& pairedMovie = added[1];
        ASSERT_EQ(still.extension(), ".jpg");
        ASSERT_EQ(pairedMovie.extension(), ".mov");
        const auto identifier = pairedMovie.stem().string();
        EXPECT_TRUE(foundation::UUID::fromString(identifier));
        EXPECT_EQ(still.stem().string(), identifier);
        const auto info = media::readMovieInfo(pairedMovie);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->metadata.at("com.apple.quicktime.content.identifier"), identifier);
        const auto exif = graphics::readExif(media::testing::readFile(still));
        ASSERT_TRUE(exif && exif->makerApple());
        EXPECT_EQ(exif->makerApple()->contentIdentifier(), identifier);

        // The sheet away, one more stroke, and quit at once: it is saved with the rest.
        sheet->onBackgroundTap(*std::make_shared<ui::TapGestureRecognizer>());
        ASSERT_TRUE(waitFor([&] { return topPresented() == nullptr; }));
        mapBeforeQuit = layer->displaceImage();
        ASSERT_TRUE(mapBeforeQuit);
        paintStroke(*editor, {80, 290}, {260, 310});
    }

    // Quitting with the editor open keeps the project, and the next start opens it straight away.
    quit();
    start();
    auto reopened = loadedEditor();
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(child<HomeProjectsViewController>());
    auto mapBeforeClose = storedMap();
    ASSERT_TRUE(mapBeforeClose);
    EXPECT_FALSE(modeltest::samePixels(*mapBeforeClose, *mapBeforeQuit)) << "the stroke before quitting";

    // A stroke and Close at once: the editor saves it, a fresh browser shows the project.
    ASSERT_TRUE(waitFor([&] { return strokesPaint(*reopened); })) << "the brush is never ready";
    paintStroke(*reopened, {80, 120}, {260, 150});
    tap(findButton(reopened->view(), "Close"));
    reopened.reset();
    std::shared_ptr<HomeProjectsViewController> browser;
    ASSERT_TRUE(waitFor([&] { return (browser = child<HomeProjectsViewController>()) != nullptr; }));
    EXPECT_FALSE(root->projectController);
    ASSERT_EQ(browser->projects.size(), 1u);
    EXPECT_EQ(browser->projects[0]->id()->uuidString(), *openedKey);
    snapshot("4-browser-after-close.png");

    // A start after closing shows the browser, not the editor.
    quit();
    start();
    browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    EXPECT_FALSE(child<EditorViewController>());
    ASSERT_EQ(child<HomeProjectsViewController>()->projects.size(), 1u);
    auto stored =
        ProjectModel(delegate->persistentContainer(), child<HomeProjectsViewController>()->projects[0]);
    ASSERT_EQ(stored.layers().size(), 1u);
    auto mapAfterClose = stored.layers()[0]->displaceImage();
    ASSERT_TRUE(mapAfterClose);
    EXPECT_FALSE(modeltest::samePixels(*mapAfterClose, *mapBeforeClose)) << "the stroke before closing";

    // A tap on the project's cell opens it in the editor in place of the browser.
    auto grid = browser->collectionView.lock();
    ASSERT_TRUE(grid);
    grid->layoutIfNeeded();
    tap(grid->cellForItem(ui::IndexPath(0, 0)));
    ASSERT_TRUE(waitFor([&] {
        return child<EditorViewController>() && !child<HomeProjectsViewController>();
    })) << "the editor comes in and the browser goes";
    EXPECT_EQ(browser->parent(), nullptr);
    EXPECT_FALSE(browser->view()->superview());
    ASSERT_TRUE(root->projectController);
    EXPECT_EQ(root->projectController->model->projectMO->id()->uuidString(), *openedKey);

    // Closed again, so no frame of the editor's canvas is still in flight when the run ends.
    auto editor = loadedEditor();
    ASSERT_TRUE(editor);
    tap(findButton(editor->view(), "Close"));
    ASSERT_TRUE(waitFor([&] { return child<HomeProjectsViewController>() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !editor->view()->window(); })) << "the editor does not go";
}

} // namespace
