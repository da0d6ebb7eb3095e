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
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;

namespace {

class AddLayerSourcesTest : public apptest::AppRunTest {
protected:
    AddLayerSourcesTest() : AppRunTest("add-layer") {}
};

TEST_F(AddLayerSourcesTest, PhotosRowPicksFromTheLibraryIntoANewUprightLayer) {
    const auto libraryFolder = home.path() / "library";
    const auto photo =
        photos::testing::photoInFolder(libraryFolder, "orientation/portrait_6.jpg", "portrait.jpg");
    ASSERT_FALSE(photo.empty()) << "missing fixture";

    start();
    auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
    ASSERT_TRUE(sources) << "the app installs its layer sources at launch";
    sources->photoLibrary = photos::PhotoLibrary::make(
        {.folder = libraryFolder, .authorizationFile = home.path() / "photos-authorization"});

    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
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

} // namespace
