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

class AddLayerSourcesTest : public apptest::AppRunTest {
protected:
    AddLayerSourcesTest() : AppRunTest("add-layer") {}

    // The app started with its photo picker on `libraryFolder`, in a new blank project.
    std::shared_ptr<EditorViewController> startInBlankProject(const std::filesystem::path& libraryFolder) {
        start();
        auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
        EXPECT_TRUE(sources) << "the app installs its layer sources at launch";
        if (!sources)
            return nullptr;
        sources->photoLibrary = photos::PhotoLibrary::make(
            {.folder = libraryFolder, .authorizationFile = home.path() / "photos-authorization"});
        return openBlankProject();
    }
    // The topmost screen once it is a T done arriving; nullptr when none comes.
    template <class T> std::shared_ptr<T> arrivedOnTop() {
        auto arrived = [&] {
            auto top = std::dynamic_pointer_cast<T>(topPresented());
            return top && !top->isBeingPresented() ? top : nullptr;
        };
        waitFor([&] { return arrived() != nullptr; }, 60);
        return arrived();
    }
};

TEST_F(AddLayerSourcesTest, PhotosRowPicksFromTheLibraryIntoANewUprightLayer) {
    const auto libraryFolder = home.path() / "library";
    const auto photo =
        photos::testing::photoInFolder(libraryFolder, "orientation/portrait_6.jpg", "portrait.jpg");
    ASSERT_FALSE(photo.empty()) << "missing fixture";

    auto editor = startInBlankProject(libraryFolder);
    ASSERT_TRUE(editor);
    auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
    auto controller = root->projectController;
    ASSERT_TRUE(controller);
    const auto layersBefore = controller->model->layers().size();

    auto strip = editor->layersMenu;
    ASSERT_TRUE(strip);
    tap(strip->addButtonContainer.lock());
    auto menu = presented<LayersAddViewController>();
    ASSERT_TRUE(menu) << "the add button opens the sources menu";
    settle(0.5);
    snapshot("1-add-menu.png");

    chooseRow(menu, "Photos");
    auto picker = presented<photos::ImagePickerController>();
    ASSERT_TRUE(picker) << "Photos presents the photo library picker";
    EXPECT_EQ(picker->library(), sources->photoLibrary);
    settle(1);
    snapshot("2-photo-picker.png");

    ASSERT_TRUE(picker->pick(photo));
    ASSERT_TRUE(waitFor([&] {
        return controller->model->layers().size() == layersBefore + 1 &&
               !std::dynamic_pointer_cast<photos::ImagePickerController>(topPresented());
    })) << "the picked photo becomes a layer and the picker goes";
    settle(1);
    auto added = controller->selectedLayer;
    ASSERT_TRUE(added);
    auto image = added->image();
    ASSERT_TRUE(image);
    EXPECT_LT(image->width(), image->height()) << "the portrait photo is stored upright";
    auto canvas = controller->canvasHost();
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(canvas->hasLayerModel(*added->id()));
    snapshot("3-added-layer.png");
}

TEST_F(AddLayerSourcesTest, ADamagedPhotoSaysItCannotBeOpenedAndAnotherCanStillBeAdded) {
    const auto libraryFolder = home.path() / "library";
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
    for (const char* damaged : {"empty.jpg", "truncated.jpg"}) {
        tap(photos::testing::pickerTile(*picker, damaged));
        auto alert = arrivedOnTop<ui::AlertController>();
        ASSERT_TRUE(alert) << damaged << " is not ignored";
        EXPECT_EQ(alert->title, "Cannot Open Photo");
        if (std::string(damaged) == "empty.jpg")
            snapshot("4-damaged-photo-alert.png");
        tap(alert->buttonForAction(alert->actions().at(0)));
        ASSERT_TRUE(
            waitFor([&] { return topPresented() == picker && !picker->presentedViewController(); }, 60))
            << "the picker stays";
        EXPECT_EQ(controller->model->layers().size(), layersBefore);
    }
    tap(photos::testing::pickerTile(*picker, "good.jpg"));
    ASSERT_TRUE(waitFor([&] { return controller->model->layers().size() == layersBefore + 1; }, 60))
        << "a good photo is still added";
    ASSERT_TRUE(waitFor([&] { return topPresented() != picker; }, 60));
}

} // namespace
