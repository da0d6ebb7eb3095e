// Every edit as one undo step through the real undo manager, and what lands in the store: each chain
// ends by closing the editor and reading the project back from the store file.
#include "ControllerTestSupport.h"

#include "Model/AddLayerCommand.h"
#include "Model/LayersViewModel.h"

using namespace modeltest;
using quorbel::foundation::UUID;
using quorbel::graphics::AffineTransform;

namespace {

using LayerCommands = ControllerTest;

// Collects ids in the layers' order, so comparing two results checks order as well as membership;
// every layer is expected to have an id, since it is dereferenced.
std::vector<UUID> idsOf(const std::vector<std::shared_ptr<LayerМО>>& layers) {
    std::vector<UUID> ids;
    for (const auto& layer : layers) {
        ids.push_back(*layer->id());
    }
    return ids;
}

TEST_F(LayerCommands, AnAddedLayerIsOneStepThatUndoTakesOutAndRedoBringsBackUnselected) {
    open(storedProject(2));
    post(AppNotification::UI::mainMenuLayers);
    // The panel must be open after the layers menu item so its entries can be checked against the
    // project.
    ASSERT_TRUE(editor->panel);
    post(AppNotification::UI::menuLayersAdd, patternImage(8, 6, 7));

    auto added = layerAt(2);
    // With two stored layers the new one gets order 3.0 and goes to the top of the canvas stack,
    // and the add also selects it.
    EXPECT_DOUBLE_EQ(added->layerOrder()->order(), 3.0);
    EXPECT_EQ(canvas().stack.back(), *added->id());
    EXPECT_TRUE(editor->panel->viewModel->layer(*added->id()));
    EXPECT_EQ(controller->selectedLayer, added);
    EXPECT_EQ(undoSteps(), 1u);

    post(AppNotification::UI::editorUndo);
    EXPECT_EQ(layers().size(), 2u);
    EXPECT_FALSE(canvas().hasLayerModel(*added->id()));
    EXPECT_FALSE(editor->panel->viewModel->layer(*added->id()));
    EXPECT_FALSE(controller->selectedLayer);

    // Redo puts the layer back on top of the stack and among the panel's three entries, still
    // without selecting it.
    post(AppNotification::UI::editorRedo);
    EXPECT_EQ(layerAt(2), added) << "the same objects come back";
    EXPECT_EQ(canvas().stack.back(), *added->id());
    EXPECT_EQ(editor->panel->viewModel->layers.size(), 3u);
    EXPECT_FALSE(controller->selectedLayer);

    EXPECT_TRUE(close());
    auto stored = reloaded();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->layers().size(), 3u);
    EXPECT_EQ(stored->layers()[2]->id(), added->id());
    // The 8 x 6 source is scaled by 240 to 1920 x 1440, keeping its 4:3 ratio.
    EXPECT_EQ(stored->layers()[2]->image()->width(), 1920) << "scaled to the canvas's longer side";
    EXPECT_EQ(stored->layers()[2]->image()->height(), 1440);
}

TEST_F(LayerCommands, AnUndoneDeleteRestoresTheMiddleLayerBetweenItsNeighboursWithEverythingItHad) {
    // The middle layer gets a mask, a displacement map, a transform and a contrast value, and the
    // project is saved, so the delete and its undo must carry all of them back through the store.
    auto model = storedProject(3);
    auto middle = model->layers()[1];
    middle->setMaskImage(patternImage(8, 6, 20));
    middle->setDisplaceImage(patternImage(8, 6, 21));
    middle->setTransform(AffineTransform::translation(3, 4).scaledBy(2, 2));
    middle->adjustmentSettings()->setContrast(0.8f);
    ASSERT_TRUE(model->save());
    open(model);
    // The order is captured before the delete so it can be compared with the order after the undo.
    auto order = idsOf(layers());
    // Delete carries no id and acts on the selected layer, so the middle one is selected first.
    post(AppNotification::UI::menuLayerSelect, *middle->id());
    post(AppNotification::UI::menuLayerDelete);
    EXPECT_EQ(layers().size(), 2u);
    EXPECT_FALSE(canvas().hasLayerModel(*middle->id()));
    EXPECT_FALSE(controller->selectedLayer);

    post(AppNotification::UI::editorUndo);
    EXPECT_EQ(idsOf(layers()), order);
    // The canvas stack must match the project's order too, so the node is put back between its
    // neighbours rather than on top.
    EXPECT_EQ(canvas().stack, order);
    EXPECT_FALSE(controller->selectedLayer) << "restored unselected";
    auto* node = canvas().node(middle->id());
    ASSERT_TRUE(node);
    // The restored node takes its transform, mask and displacement map from the layer's data.
    EXPECT_EQ(node->transform, middle->transform());
    EXPECT_TRUE(node->mask && node->displace);

    EXPECT_TRUE(close());
    auto reopened = reloaded();
    auto stored = reopened->layers();
    ASSERT_EQ(idsOf(stored), order);
    ASSERT_TRUE(stored[1]->maskImage() && stored[1]->displaceImage());
    EXPECT_TRUE(samePixels(*stored[1]->maskImage(), *patternImage(8, 6, 20)));
    EXPECT_TRUE(samePixels(*stored[1]->displaceImage(), *patternImage(8, 6, 21)));
    EXPECT_EQ(stored[1]->transform(), AffineTransform::translation(3, 4).scaledBy(2, 2));
    EXPECT_FLOAT_EQ(stored[1]->adjustmentSettings()->contrast(), 0.8f);
}

TEST_F(LayerCommands, AnAddRacedByItsUndoLeavesNoNodeAndNoPanelEntry) {
    open(storedProject(1));
    post(AppNotification::UI::mainMenuLayers);
    // The add's canvas work waits two main-queue turns; undo and redo arrive before it runs.
    AppNotification::center()->post(AppNotification::UI::menuLayersAdd, patternImage(8, 6, 7));
    // The layer can be read before settling, so the model part of the add is done at once.
    auto added = layerAt(1);
    AppNotification::center()->post(AppNotification::UI::editorUndo);
    settle();
    EXPECT_FALSE(canvas().hasLayerModel(*added->id())) << "no node for a layer the project no longer has";
    EXPECT_FALSE(editor->panel->viewModel->layer(*added->id()));

    AppNotification::center()->post(AppNotification::UI::editorRedo);
    AppNotification::center()->post(AppNotification::UI::editorUndo);
    AppNotification::center()->post(AppNotification::UI::editorRedo);
    settle();
    // Redo, undo and redo net one add: the stored layer plus the added one make two nodes.
    EXPECT_EQ(canvas().stack.size(), 2u);
    EXPECT_EQ(editor->panel->viewModel->layers.size(), 2u) << "one entry however many adds were queued";
}

TEST_F(LayerCommands, ReorderingTheSelectedLayerMovesItEverywhereAndUndoRestoresTheOrder) {
    open(storedProject(3));
    post(AppNotification::UI::mainMenuLayers);
    auto all = layers();
    auto top = all[2];
    // Counting the tools made lets the test see the selected layer being selected again after the
    // move.
    int toolsBefore = canvas().toolsMade;
    // An order of 0.5 sorts the top layer, which had order 3.0, below the other two, so it moves
    // to the front of the stack.
    auto entry = std::make_shared<LayersViewModel::Layer>(nullptr, *top->id(), 0.5, true, false);
    post(AppNotification::UI::menuLayersOrder, entry);
    EXPECT_EQ(canvas().stack, (std::vector<UUID>{*top->id(), *all[0]->id(), *all[1]->id()}));
    EXPECT_DOUBLE_EQ(editor->panel->viewModel->layer(*top->id())->order, 0.5);
    EXPECT_EQ(controller->selectedLayer, top);
    EXPECT_GT(canvas().toolsMade, toolsBefore) << "the selected layer is selected again";

    post(AppNotification::UI::editorUndo);
    EXPECT_EQ(canvas().stack, idsOf(all));
    // Undo puts the old order value back on the layer as well as restoring the stack order.
    EXPECT_DOUBLE_EQ(top->layerOrder()->order(), 3.0);
    post(AppNotification::UI::editorRedo);
    EXPECT_TRUE(close());
    auto reopened = reloaded();
    auto stored = reopened->layers();
    EXPECT_EQ(stored[0]->id(), top->id());
    EXPECT_DOUBLE_EQ(stored[0]->layerOrder()->order(), 0.5);
}

TEST_F(LayerCommands, HidingTheSelectedLayerDropsItsToolAndUndoBringsItBackWhileLockKeepsTheSelection) {
    open(storedProject(2));
    post(AppNotification::UI::mainMenuLayers);
    auto selected = controller->selectedLayer;
    // Hiding keeps the selection in both the controller and the panel, but hides the controls and
    // sets the canvas tool to none.
    post(AppNotification::UI::menuLayerVisibility, false);
    EXPECT_EQ(controller->selectedLayer, selected);
    EXPECT_EQ(editor->panel->viewModel->selectedLayerID, selected->id()) << "a hidden layer shows selected";
    EXPECT_EQ(menu().controlsShown(), false);
    EXPECT_EQ(canvas().toolKind, EditControllerKind::none);
    EXPECT_FALSE(canvas().node(selected->id())->visible);
    EXPECT_FALSE(editor->panel->viewModel->layer(*selected->id())->isVisible);
    EXPECT_GT(editor->panel->reloads, 0);

    post(AppNotification::UI::editorUndo);
    EXPECT_TRUE(selected->visible());
    EXPECT_EQ(menu().controlsShown(), true);
    // Undo shows the layer again and brings back the displacement tool it had before hiding.
    EXPECT_EQ(canvas().toolKind, EditControllerKind::displace);

    // Locking keeps both the selection and the tool; only the node stops being interactive.
    post(AppNotification::UI::menuLayerLock, true);
    EXPECT_EQ(controller->selectedLayer, selected);
    EXPECT_EQ(canvas().toolKind, EditControllerKind::displace);
    EXPECT_FALSE(canvas().node(selected->id())->interactive);
    EXPECT_TRUE(editor->panel->viewModel->layer(*selected->id())->isLocked);

    // Storing the value a layer already has is still one (empty) undo step.
    auto steps = undoSteps();
    post(AppNotification::UI::menuLayerLock, true);
    EXPECT_EQ(undoSteps(), steps + 1);
    post(AppNotification::UI::editorUndo);
    EXPECT_TRUE(selected->locked());
    post(AppNotification::UI::menuLayerVisibility, true);
    // Undoing the repeated lock returns the count to steps, and setting visible on a visible layer
    // adds one step again, giving steps + 1.
    EXPECT_EQ(undoSteps(), steps + 1);
    post(AppNotification::UI::editorUndo);
    // The last undo leaves the layer visible and locked, which the store must keep.
    EXPECT_TRUE(selected->visible());
    EXPECT_TRUE(canvas().node(selected->id())->visible);

    EXPECT_TRUE(close());
    auto reopened = reloaded();
    auto stored = reopened->layers().back();
    EXPECT_TRUE(stored->visible());
    EXPECT_TRUE(stored->locked());
}

TEST_F(LayerCommands, AnEqualTransformIsNoStepAndUndoingTheFirstReturnsToTheFittedPlacement) {
    open(storedProject(1));
    auto layer = layerAt(0);
    auto moved = AffineTransform::translation(10, 20).scaledBy(1.5, 1.5);
    // The end of a canvas drag stores the transform on both the layer and its node as one step.
    post(AppNotification::Canvas::endTransformation, moved);
    EXPECT_EQ(layer->transform(), moved);
    EXPECT_EQ(canvas().node(layer->id())->transform, moved);
    post(AppNotification::Canvas::endTransformation, moved);
    EXPECT_EQ(undoSteps(), 1u) << "the same transform again changes nothing";

    post(AppNotification::UI::editorUndo);
    // Before the drag the layer had no transform at all, so undo leaves it empty.
    EXPECT_FALSE(layer->transform());
    EXPECT_FALSE(canvas().node(layer->id())->transform) << "back to the fitted placement";
    post(AppNotification::UI::editorRedo);
    EXPECT_EQ(canvas().node(layer->id())->transform, moved);
    EXPECT_TRUE(close());
    EXPECT_EQ(reloaded()->layers()[0]->transform(), moved);
}

TEST_F(LayerCommands, StrokesAndClearsKeepTheReplacedImageInTheUndoCache) {
    auto model = storedProject(1);
    auto original = patternImage(8, 6, 30);
    model->layers()[0]->setMaskImage(original);
    ASSERT_TRUE(model->save());
    open(model);
    auto layer = layerAt(0);
    post(AppNotification::UI::mainMenuSegment, 1);
    int tools = canvas().toolsMade;
    // Clearing the recorded calls means the count below sees only what the stroke does.
    canvas().calls.clear();

    // A stroke: the canvas shows it already.
    auto stroke = patternImage(8, 6, 31);
    post(AppNotification::Canvas::endDrawingMask, StrokeImage{*layer->id(), stroke});
    EXPECT_TRUE(samePixels(*layer->maskImage(), *stroke));
    EXPECT_EQ(undoSteps(), 1u);
    // The stroke is already on screen, so committing it makes no new tool and pushes no mask image
    // to the canvas.
    EXPECT_EQ(canvas().toolsMade, tools);
    EXPECT_EQ(std::count(canvas().calls.begin(), canvas().calls.end(), "setLayerMaskImage"), 0);

    // Undo puts the original back into the layer and onto the node, with a fresh mask tool.
    post(AppNotification::UI::editorUndo);
    EXPECT_TRUE(samePixels(*layer->maskImage(), *original));
    ASSERT_TRUE(canvas().node(layer->id())->mask);
    EXPECT_TRUE(samePixels(*canvas().node(layer->id())->mask, *original));
    // Unlike the stroke, undo pushes the old image to the node and builds a new mask tool.
    EXPECT_EQ(canvas().toolsMade, tools + 1);
    EXPECT_EQ(canvas().toolKind, EditControllerKind::mask);
    post(AppNotification::UI::editorRedo);
    EXPECT_TRUE(samePixels(*layer->maskImage(), *stroke));

    // Clear, undo, redo.
    post(AppNotification::UI::mixClear);
    EXPECT_FALSE(layer->maskImage());
    EXPECT_FALSE(canvas().node(layer->id())->mask);
    post(AppNotification::UI::editorUndo);
    EXPECT_TRUE(samePixels(*layer->maskImage(), *stroke));
    post(AppNotification::UI::editorRedo);
    EXPECT_FALSE(layer->maskImage());
    // This undo reverses the clear again, so the mask ends as the stroke, which the reloaded store
    // shows.
    post(AppNotification::UI::editorUndo);

    // A displacement stroke on a layer that had none: its undo empties the map and the node's texture.
    post(AppNotification::UI::mainMenuSegment, 0);
    post(AppNotification::Canvas::endDrawingDisplace, StrokeImage{*layer->id(), patternImage(8, 6, 32)});
    // Setting the node's texture by hand lets the check after undo show that undo empties a
    // texture the canvas already had.
    canvas().node(layer->id())->displace = patternImage(8, 6, 32); // what the brush painted
    post(AppNotification::UI::editorUndo);
    EXPECT_FALSE(layer->displaceImage());
    EXPECT_FALSE(canvas().node(layer->id())->displace);
    // Redo brings the map back, so the store holds it on reload.
    post(AppNotification::UI::editorRedo);

    EXPECT_TRUE(close());
    auto reopened = reloaded();
    auto stored = reopened->layers()[0];
    ASSERT_TRUE(stored->maskImage() && stored->displaceImage());
    EXPECT_TRUE(samePixels(*stored->maskImage(), *stroke));
    EXPECT_TRUE(samePixels(*stored->displaceImage(), *patternImage(8, 6, 32)));
}

TEST_F(LayerCommands, UndoingAStrokeOfAnotherLayerLeavesTheBrushOnTheSelectedOne) {
    open(storedProject(2));
    post(AppNotification::UI::mainMenuSegment, 1);
    auto painted = layerAt(1);
    auto other = layerAt(0);
    // Posted as a bare image, the stroke lands on the layer selected at open, which is the second
    // one.
    post(AppNotification::Canvas::endDrawingMask, patternImage(8, 6, 40));
    post(AppNotification::UI::menuLayerSelect, *other->id());
    ASSERT_EQ(canvas().toolLayer, other->id());

    post(AppNotification::UI::editorUndo);
    EXPECT_FALSE(painted->maskImage());
    EXPECT_FALSE(canvas().node(painted->id())->mask);
    EXPECT_EQ(controller->selectedLayer, other);
    EXPECT_EQ(canvas().toolKind, EditControllerKind::mask);
    // Undo clears the painted layer's mask and node, yet the tool stays a mask tool on the
    // selected layer.
    EXPECT_EQ(canvas().toolLayer, other->id()) << "the brush stays on the selected layer";
}

TEST_F(LayerCommands, WithUndoDisabledStrokesStillLandButNothingGoesToTheCache) {
    // The second argument opens the editor without undo, so a stroke changes the layer but records
    // neither a step nor a cached image.
    open(storedProject(1), false);
    auto layer = layerAt(0);
    layer->setMaskImage(patternImage(8, 6, 1));
    post(AppNotification::Canvas::endDrawingMask, StrokeImage{*layer->id(), patternImage(8, 6, 2)});
    EXPECT_TRUE(samePixels(*layer->maskImage(), *patternImage(8, 6, 2)));
    EXPECT_EQ(controller->imageCache->imageID, 0);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_FALSE(editor->undoAlpha);
}

TEST_F(LayerCommands, ADraggedSliderIsOneAdjustmentStepBackToTheValuesBeforeTheDrag) {
    open(storedProject(2));
    post(AppNotification::UI::mainMenuSegment, 2);
    auto layer = controller->selectedLayer;
    auto options = layer->adjustmentSettings()->menuViewModel();
    float before = layer->adjustmentSettings()->hue();
    // Each value change only previews: the canvas shows the latest hue while the layer keeps its
    // old one.
    for (float hue : {0.1f, 0.2f, 0.3f}) {
        options->option("hue")->setNormalValue(hue);
        post(AppNotification::UI::adjustmentValueChange, options);
    }
    EXPECT_EQ(canvas().toolPreviewHue, 0.3f);
    EXPECT_FLOAT_EQ(layer->adjustmentSettings()->hue(), before) << "a preview stores nothing";
    EXPECT_EQ(undoSteps(), 0u);
    // Commit stores the last previewed hue on the layer and the node as one step, measured from
    // the value before the first drag change.
    post(AppNotification::UI::adjustmentValueCommit, options);
    EXPECT_FLOAT_EQ(layer->adjustmentSettings()->hue(), 0.3f);
    EXPECT_FLOAT_EQ(canvas().node(layer->id())->hue, 0.3f);
    EXPECT_EQ(menu().model, options);
    EXPECT_EQ(undoSteps(), 1u);

    post(AppNotification::UI::editorUndo);
    EXPECT_FLOAT_EQ(layer->adjustmentSettings()->hue(), before);
    EXPECT_FLOAT_EQ(canvas().node(layer->id())->hue, before);
    ASSERT_TRUE(menu().model);
    EXPECT_NE(menu().model, options) << "the menu shows the snapshot";
    EXPECT_FLOAT_EQ(menu().model->option("hue")->normalValue(), before);

    // Undoing an adjustment of a layer that is not selected leaves the menu alone.
    post(AppNotification::UI::editorRedo);
    // With another layer selected, undo still restores the first layer's hue, but the menu model
    // stays as it was.
    post(AppNotification::UI::menuLayerSelect, *layerAt(0)->id());
    auto menuModel = menu().model;
    post(AppNotification::UI::editorUndo);
    EXPECT_FLOAT_EQ(layer->adjustmentSettings()->hue(), before);
    EXPECT_EQ(menu().model, menuModel);
    post(AppNotification::UI::editorRedo);

    EXPECT_TRUE(close());
    // The final redo leaves 0.3 stored on the second layer.
    EXPECT_FLOAT_EQ(reloaded()->layers()[1]->adjustmentSettings()->hue(), 0.3f);
}

} // namespace
