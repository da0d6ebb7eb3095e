/*
 * Drives the real project controller against a fake editor whose menu bar and layers strip are
 * real, so one drag or layer-menu choice can be checked in the store, the recording canvas and the
 * strip together. SetUp saves a fresh project of three patterned layers, reopens it through a
 * second ProjectModel over the same stored object, and builds the controller over the editor and
 * an image cache. The helpers read the stored order bottom first, the strip's order top first
 * (checking the cells agree), and which cells show the selection frame. chooseFromLayerMenu needs
 * a layer already selected in the strip.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "Editor/Layers/LayersExtendedOption.h"
#include "HostFakes.h"
#include "LayersTestSupport.h"
#include "Model/ImageCache.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "ModelTestSupport.h"
#include "platform/ui/containers/AlertController.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

// The fake editor as the project controller sees it: the real menu bar and layers strip, and the model
// tests' recording canvas host.
class ControlledEditor : public FakeEditor, public EditorScreen {
public:
    // Each call replaces the canvas with a new recording host; the tests compare its stack with
    // the stored order.
    void setupCanvas(double, double) override { canvas = std::make_shared<modeltest::FakeCanvasHost>(); }
    std::shared_ptr<CanvasHost> canvasHost() const override { return canvas; }
    std::shared_ptr<MenuBar> menuBar() const override { return menu; }
    std::shared_ptr<LayersPanel> layersPanel() const override { return layersMenu; }
    // Button alphas and the save-failure notice have no effect here; no test here checks them.
    void setUndoButtonAlpha(double) override {}
    void setRedoButtonAlpha(double) override {}
    // Alerts are presented as ordinary view controllers on this editor.
    void presentAlert(const std::shared_ptr<AlertController>& alert, bool animated) override {
        present(std::static_pointer_cast<ViewController>(alert), animated);
    }
    void returnToEditing() override {}
    void showSaveFailureNotice(const std::string&) override {}
    void hideSaveFailureNotice() override {}
    std::shared_ptr<modeltest::FakeCanvasHost> canvas;
};

class StripControllerTest : public EditorPanelTest {
protected:
    void SetUp() override {
        EditorPanelTest::SetUp();
        if (IsSkipped())
            return;
        // Replaces the base fixture's editor; the dynamic cast to EditorScreen when the controller
        // is made gives null for any editor not of this type.
        editor_ = std::make_shared<ControlledEditor>();
        window_->setRootViewController(editor_);
        window_->layoutIfNeeded();
        // Built and saved through one model, then reopened through another over the same
        // projectMO, so the controller starts from saved state.
        auto fresh = std::make_shared<ProjectModel>(container_, CropTemplate::free, nullptr, 1080, 1920);
        for (int seed = 1; seed <= 3; ++seed)
            fresh->projectMO->addLayer(modeltest::patternImage(8, 6, seed));
        ASSERT_TRUE(fresh->save());
        // The free-space probe ignores the path and always answers exactly the required amount, so
        // the cache's space check does not depend on the test machine's disk.
        auto cache = std::make_shared<ImageCache>([](const std::filesystem::path&) {
            return std::optional<std::int64_t>(ImageCache::requiredFreeBytes);
        });
        controller_ = ProjectController::make(std::make_shared<ProjectModel>(container_, fresh->projectMO),
                                              std::dynamic_pointer_cast<EditorScreen>(editor_), cache);
        settle();
    }
    void TearDown() override {
        // The controller goes before the base tear-down removes the editor and window it works
        // with.
        controller_.reset();
        EditorPanelTest::TearDown();
    }
    ControlledEditor& editor() { return static_cast<ControlledEditor&>(*editor_); }
    // The project's layer ids by ascending stored order, bottom first.
    std::vector<UUID> storedOrder() {
        // Sorting by stored order gives bottom first: orders 3, 1, 2 come out as the layers with
        // 1, 2, 3.
        auto layers = controller_->model->layers();
        auto order = [](const std::shared_ptr<LayerМО>& layer) { return layer->layerOrder()->order(); };
        std::sort(layers.begin(), layers.end(),
                  [&](const auto& a, const auto& b) { return order(a) < order(b); });
        std::vector<UUID> ids;
        for (const auto& layer : layers)
            ids.push_back(*layer->id());
        return ids;
    }
    // The strip's order, top first, in its view model and in the cells on screen alike.
    std::vector<UUID> stripTopFirst() {
        std::vector<UUID> ids;
        for (const auto& layer : editor().layersMenu->sortedLayers())
            ids.push_back(layer->id);
        window_->layoutIfNeeded();
        // A mismatch is reported but does not stop the test, so the view model's order is still
        // returned.
        EXPECT_EQ(cellIds(*editor().layersMenu), ids) << "the cells show the view model's order";
        return ids;
    }

    // The layers whose cells show the selection frame.
    std::vector<UUID> framedLayers() {
        window_->layoutIfNeeded();
        auto strip = editor().layersMenu;
        auto cv = strip->collectionView.lock();
        auto layers = strip->sortedLayers();
        std::vector<UUID> framed;
        for (int i = 0; i < cv->numberOfItems(0); ++i) {
            auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(cv->cellForItem({i, 0}));
            if (cell && !cell->imageViewSelectView()->isHidden())
                framed.push_back(layers[static_cast<std::size_t>(i)]->id);
        }
        return framed;
    }
    // A tap on the selected layer's cell opens its menu; then a tap on the row titled `title`.
    void chooseFromLayerMenu(const std::string& title) {
        auto strip = editor().layersMenu;
        auto cv = strip->collectionView.lock();
        // Without a selection there is no cell whose tap opens the menu, so the helper stops here.
        auto item = strip->selectedIndexPath;
        ASSERT_TRUE(item);
        tap(centreOf(cv->cellForItem(*item)));
        auto menu =
            std::dynamic_pointer_cast<LayersExtendedMenuViewController>(editor_->presentedViewController());
        ASSERT_TRUE(menu) << title;
        for (const auto& v : menu->stackView.lock()->arrangedSubviews()) {
            auto option = std::dynamic_pointer_cast<LayersExtendedOption>(v);
            if (option && option->titleView()->text() == title) {
                tap(centreOf(option));
                return;
            }
        }
        // Reached only when no row carries the title.
        ADD_FAILURE() << "no row " << title;
    }

    modeltest::TempHome home_;
    std::shared_ptr<quorbel::store::PersistentContainer> container_ =
        modeltest::projectsContainer(home_.path());
    std::shared_ptr<ProjectController> controller_;
};

TEST_F(StripControllerTest, DraggingTheBottomLayerToTheTopReordersStoreCanvasAndStripAndUndoes) {
    // Opens the strip, which the controller fills from the stored project.
    tap(centreOf(editor().menu->layersButton.lock()));
    auto strip = editor().layersMenu;
    ASSERT_TRUE(strip);
    auto before = storedOrder();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(editor().canvas->stack, before);

    auto cv = strip->collectionView.lock();
    Point bottom = centreOf(cv->cellForItem({2, 0}));
    Point top = centreOf(cv->cellForItem({0, 0}));
    drag(bottom, top, 12, 0.7);

    // With before = [A, B, C] bottom first, A moved to the top gives stored [B, C, A] and the
    // strip top first [A, C, B].
    std::vector<UUID> expected{before[1], before[2], before[0]};
    EXPECT_EQ(storedOrder(), expected);
    EXPECT_EQ(editor().canvas->stack, expected);
    EXPECT_EQ(stripTopFirst(), (std::vector<UUID>{before[0], before[2], before[1]}));

    // Undo arrives as a notification; settle lets it apply before all three views are compared
    // again.
    AppNotification::center()->post(UI::editorUndo);
    settle();
    EXPECT_EQ(storedOrder(), before);
    EXPECT_EQ(editor().canvas->stack, before);
    EXPECT_EQ(stripTopFirst(), (std::vector<UUID>{before[2], before[1], before[0]}));
}

TEST_F(StripControllerTest, TheSelectedLayerKeepsItsFrameThroughEveryLayerAction) {
    tap(centreOf(editor().menu->layersButton.lock()));
    auto strip = editor().layersMenu;
    ASSERT_TRUE(strip);
    auto cv = strip->collectionView.lock();
    // The first tap on a cell only selects it, here the middle layer.
    tap(centreOf(cv->cellForItem({1, 0})));
    ASSERT_TRUE(controller_->selectedLayerID());
    ASSERT_EQ(framedLayers(), std::vector<UUID>{*controller_->selectedLayerID()});

    // The actions run in turn on whatever layer the controller has selected after the one before,
    // Duplicate first; after each, one framed cell and one selected item are expected, both the
    // selected layer.
    for (const std::string action : {"Duplicate", "Lock", "Unlock", "Hide", "Show"}) {
        chooseFromLayerMenu(action);
        auto selected = controller_->selectedLayerID();
        ASSERT_TRUE(selected) << action;
        EXPECT_EQ(framedLayers(), std::vector<UUID>{*selected}) << "after " << action;
        auto shown = cv->indexPathsForSelectedItems();
        EXPECT_EQ(shown.size(), 1u) << "after " << action;
        // Guards the index so a wrong count does not read a missing item.
        if (shown.size() == 1) {
            EXPECT_EQ(strip->sortedLayers()[static_cast<std::size_t>(shown[0].item)]->id, *selected)
                << "after " << action;
        }
    }
}

} // namespace
} // namespace editor_testing
