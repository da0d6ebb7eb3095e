// The add-layer menu in the running app: its Photos row opens the real photo library picker, and a picked
// photo becomes a new layer of the open project, stored and on the canvas.
#include <gtest/gtest.h>

#include "App/AppLayerImageSources.h"
#include "AppRunSupport.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/ProjectController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/containers/AlertController.h"
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;

namespace {

// Runs the real app once per test, with snapshots saved under the "add-layer" folder.
class AddLayerSourcesTest : public apptest::AppRunTest {
protected:
    AddLayerSourcesTest() : AppRunTest("add-layer") {}

    // The app started with its photo picker on `libraryFolder`, in a new blank project.
    std::shared_ptr<EditorViewController> startInBlankProject(const std::filesystem::path& libraryFolder) {
        start();
        // When the shared sources are not the app's own type, the expectation records a failure
        // and nullptr is returned, so each caller's ASSERT_TRUE stops the test.
        auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
        EXPECT_TRUE(sources) << "the app installs its layer sources at launch";
        if (!sources)
            return nullptr;
        // Replacing the library before the project opens makes the picker presented later read
        // libraryFolder, with its authorization state kept in a file under the temporary home.
        sources->photoLibrary = photos::PhotoLibrary::make(
            {.folder = libraryFolder, .authorizationFile = home.path() / "photos-authorization"});
        return openBlankProject();
    }
    // The topmost screen once it is a T done arriving; nullptr when none comes.
    template <class T> std::shared_ptr<T> arrivedOnTop() {
        // A screen counts only once it is on top and no longer being presented, so a half-arrived
        // screen is never tapped.
        auto arrived = [&] {
            auto top = std::dynamic_pointer_cast<T>(topPresented());
            return top && !top->isBeingPresented() ? top : nullptr;
        };
        // The wait's result is ignored, and arrived() is checked once more. Unlike presented<T>,
        // this adds no failure on timeout and leaves reporting to the caller's ASSERT.
        waitFor([&] { return arrived() != nullptr; }, 60);
        return arrived();
    }
};

TEST_F(AddLayerSourcesTest, PhotosRowPicksFromTheLibraryIntoANewUprightLayer) {
    const auto libraryFolder = home.path() / "library";
    // The fixture is placed in the library as "portrait.jpg"; an empty path means the fixture file
    // is absent.
    const auto photo =
        photos::testing::photoInFolder(libraryFolder, "orientation/portrait_6.jpg", "portrait.jpg");
    ASSERT_FALSE(photo.empty()) << "missing fixture";

    auto editor = startInBlankProject(libraryFolder);
    ASSERT_TRUE(editor);
    auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
    auto controller = root->projectController;
    ASSERT_TRUE(controller);
    // Counting after the project opens makes the later check relative, whatever layers a blank
    // project starts with.
    const auto layersBefore = controller->model->layers().size();

    auto strip = editor->layersMenu;
    ASSERT_TRUE(strip);
    // addButtonContainer is weak, and a null lock fails inside tap's own assertion.
    tap(strip->addButtonContainer.lock());
    auto menu = presented<LayersAddViewController>();
    ASSERT_TRUE(menu) << "the add button opens the sources menu";
    snapshot("1-add-menu.png");

    chooseRow(menu, "Photos");
    auto picker = presented<photos::ImagePickerController>();
    ASSERT_TRUE(picker) << "Photos presents the photo library picker";
    // The picker must use the very library object installed in startInBlankProject, compared by
    // pointer.
    EXPECT_EQ(picker->library(), sources->photoLibrary);
    snapshot("2-photo-picker.png");

    // The layer is added later on the run loop, so one wait checks three things together: one more
    // layer, the picker gone from the top, and a selected layer.
    ASSERT_TRUE(picker->pick(photo));
    ASSERT_TRUE(waitFor([&] {
        return controller->model->layers().size() == layersBefore + 1 &&
               !std::dynamic_pointer_cast<photos::ImagePickerController>(topPresented()) &&
               controller->selectedLayer;
    })) << "the picked photo becomes the selected layer and the picker goes";
    auto added = controller->selectedLayer;
    ASSERT_TRUE(added);
    auto image = added->image();
    ASSERT_TRUE(image);
    // Only the proportions are checked, width less than height, which shows the portrait photo was
    // stored upright.
    EXPECT_LT(image->width(), image->height()) << "the portrait photo is stored upright";
    auto canvas = controller->canvasHost();
    ASSERT_TRUE(canvas);
    // The canvas gets its model of the layer asynchronously, so its id is awaited for up to 30
    // seconds.
    EXPECT_TRUE(waitFor([&] { return canvas->hasLayerModel(*added->id()); }, 30));
    snapshot("3-added-layer.png");
}

TEST_F(AddLayerSourcesTest, ADamagedPhotoSaysItCannotBeOpenedAndAnotherCanStillBeAdded) {
    const auto libraryFolder = home.path() / "library";
    // Writes the library that the loop below uses: "empty.jpg" and "truncated.jpg", which cannot
    // be opened, and "good.jpg", which can.
    photos::testing::writeDamagedAndGoodPhotos(libraryFolder);
    auto editor = startInBlankProject(libraryFolder);
    ASSERT_TRUE(editor);
    auto controller = root->projectController;
    ASSERT_TRUE(controller);
    const auto layersBefore = controller->model->layers().size();

    tap(editor->layersMenu->addButtonContainer.lock());
    chooseRow(arrivedOnTop<LayersAddViewController>(), "Photos");
    auto picker = arrivedOnTop<photos::ImagePickerController>();
    ASSERT_TRUE(picker);
    // For each damaged file, an alert must appear. Dismissing it leaves the picker on top with
    // nothing over it, and the layer count unchanged.
    for (const char* damaged : {"empty.jpg", "truncated.jpg"}) {
        tap(photos::testing::pickerTile(*picker, damaged));
        auto alert = arrivedOnTop<ui::AlertController>();
        ASSERT_TRUE(alert) << damaged << " is not ignored";
        EXPECT_EQ(alert->title, "Cannot Open Photo");
        if (std::string(damaged) == "empty.jpg")
            snapshot("4-damaged-photo-alert.png");
        // Taps the alert's first action; at(0) throws when the alert has no actions.
        tap(alert->buttonForAction(alert->actions().at(0)));
        // Both conditions are needed: the picker on top and nothing presented from it mean the
        // alert has fully gone, not just started leaving.
        ASSERT_TRUE(
            waitFor([&] { return topPresented() == picker && !picker->presentedViewController(); }, 60))
            << "the picker stays";
        EXPECT_EQ(controller->model->layers().size(), layersBefore);
    }
    // After the two failures, the good photo must still add exactly one layer, and then the picker
    // goes away.
    tap(photos::testing::pickerTile(*picker, "good.jpg"));
    ASSERT_TRUE(waitFor([&] { return controller->model->layers().size() == layersBefore + 1; }, 60))
        << "a good photo is still added";
    ASSERT_TRUE(waitFor([&] { return topPresented() != picker; }, 60));
}

TEST_F(AddLayerSourcesTest, APhotoOfTheCanvasShapeCoversTheCanvasToItsEdges) {
    // A 4:3 crop of a 322-point-wide picture made a 322 x 242 canvas (241.5 rounded), magenta all over;
    // a 640 x 480 photo from the library goes on top of it.
    const auto libraryFolder = home.path() / "library";
    const auto photo = photos::testing::photoInFolder(libraryFolder, "DSCN0010.jpg", "4-3.jpg");
    ASSERT_FALSE(photo.empty()) << "missing fixture";
    start();
    auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
    ASSERT_TRUE(sources);
    sources->photoLibrary = photos::PhotoLibrary::make(
        {.folder = libraryFolder, .authorizationFile = home.path() / "photos-authorization"});
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    const graphics::Rgba8 magenta{255, 0, 255, 255};
    CropModel::Crop fourByThree;
    fourByThree.template_ = CropTemplate::r4_3;
    fourByThree.ratio = 4.0 / 3.0;
    root->createProject(*browser, graphics::Image::filled(322, 242, magenta), fourByThree, 322, 242);
    auto editor = openedEditor();
    ASSERT_TRUE(editor);
    auto controller = root->projectController;
    ASSERT_TRUE(controller);
    // The new project starts with exactly one layer, the magenta picture, so the added photo
    // becomes layer 2.
    ASSERT_EQ(controller->model->layers().size(), 1u);

    tap(editor->layersMenu->addButtonContainer.lock());
    chooseRow(arrivedOnTop<LayersAddViewController>(), "Photos");
    auto picker = arrivedOnTop<photos::ImagePickerController>();
    ASSERT_TRUE(picker);
    tap(photos::testing::pickerTile(*picker, "4-3.jpg"));
    ASSERT_TRUE(waitFor([&] { return controller->model->layers().size() == 2; }, 60));
    ASSERT_TRUE(waitFor([&] { return topPresented() != picker; }, 60));
    const auto added = controller->model->layers().back()->image();
    ASSERT_TRUE(added);
    // The 640 x 480 photo is stored at the canvas size, 322 x 242, not at its own size.
    EXPECT_EQ(std::pair(added->width(), added->height()), std::pair(322, 242));

    // What the canvas draws once the new layer is on it: no pixel of the magenta layer below at any edge.
    // Frames drawn before the layer arrived may still show it, so the test waits for a clean frame and
    // judges the last one it saw.
    auto canvas = controller->canvasHost();
    ASSERT_TRUE(canvas);
    // Loose thresholds let filtered or blended edge pixels still count; for example, (250, 30,
    // 250) is magenta.
    auto isMagenta = [](graphics::Rgba8 p) { return p.r > 200 && p.g < 60 && p.b > 200; };
    // Samples the two outermost rows and columns: 4·W + 4·H reads, with corners counted twice.
    // That is harmless, because only a total of zero passes.
    auto magentaAtEdges = [&](const graphics::Image& frame) {
        int shown = 0;
        for (int x = 0; x < frame.width(); ++x)
            for (int y : {0, 1, frame.height() - 2, frame.height() - 1})
                shown += isMagenta(frame.pixel(x, y));
        for (int y = 0; y < frame.height(); ++y)
            for (int x : {0, 1, frame.width() - 2, frame.width() - 1})
                shown += isMagenta(frame.pixel(x, y));
        return shown;
    };
    std::shared_ptr<const graphics::Image> frame;
    waitFor(
        [&] {
            // The frame is reset to null until the canvas holds the new layer's model, so frames
            // from before the layer arrived are never judged.
            frame = canvas->hasLayerModel(*controller->model->layers().back()->id())
                        ? canvas->lastFramebufferImage()
                        : nullptr;
            return frame && magentaAtEdges(*frame) == 0;
        },
        30);
    // The wait's result is ignored, so a frame that still shows magenta reaches the count below
    // and reports its size.
    ASSERT_TRUE(frame) << "the canvas drew no frame with the new layer";
    snapshot("5-photo-of-the-canvas-shape.png");
    EXPECT_EQ(magentaAtEdges(*frame), 0) << "edge pixels of the layer below show in a " << frame->width()
                                         << " x " << frame->height() << " frame";
}

} // namespace
