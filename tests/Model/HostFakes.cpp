/*
 * Implements the recording fakes behind the editor-screen, canvas-host, menu-bar and layers-panel
 * interfaces. The canvas host keeps one node per layer id in `nodes` plus the drawing order in
 * `stack`, and every per-layer call looks its node up through node(), so a call naming an absent
 * or unknown id changes nothing. Some of those calls are still logged in `calls` first. The menu
 * bar only takes models while a menu is current, and its setLayersVisible goes through the editor
 * screen, which creates the panel. The canvas exists only after setupCanvas, and the panel only
 * after showLayersMenu.
 */
#include "HostFakes.h"

#include "Model/AppNotification.h"

#include <algorithm>

using quorbel::foundation::UUID;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

namespace modeltest {

// An absent id and an id with no node both give nullptr; the pointer stays usable until that node
// is erased.
FakeNode* FakeCanvasHost::node(const std::optional<UUID>& id) {
    if (!id) {
        return nullptr;
    }
    auto found = nodes.find(*id);
    return found == nodes.end() ? nullptr : &found->second;
}

// The call is logged before the checks, so a layer with no image or no id still shows up in
// `calls` but gets no node.
void FakeCanvasHost::buildRenderLayer(const ImagePtr& image, const std::shared_ptr<LayerМО>& layer) {
    calls.push_back("buildRenderLayer");
    auto id = layer->id();
    if (!image || !id) {
        return;
    }
    FakeNode made;
    made.image = image;
    made.transform = layer->transform();
    made.visible = layer->visible();
    // A locked layer is built as a node that takes no touches.
    made.interactive = !layer->locked();
    made.mask = layer->maskImage();
    made.displace = layer->displaceImage();
    // Without animate settings, speed keeps its -1 default.
    if (auto settings = layer->animateSettings()) {
        made.speed = settings->speed();
    }
    nodes[*id] = made;
    // The new node goes on top, since `stack` is bottom first; adjustment values are copied next,
    // which needs the node to exist already.
    stack.push_back(*id);
    applyLayerAdjustmentSettings(id, layer->adjustmentSettings());
}

void FakeCanvasHost::moveLayer(const std::optional<UUID>& id, long index) {
    calls.push_back("moveLayer");
    if (!node(id)) {
        return;
    }
    // The index is checked against the stack without this node. For example, with [A, B, C],
    // moving A to 2 leaves [B, C] of size 2, so 2 means the top and gives [B, C, A]; an index of 3
    // is counted and clamped to 2.
    std::erase(stack, *id);
    if (index < 0 || index > static_cast<long>(stack.size())) {
        ++outOfRangeMoves;
    }
    index = std::clamp<long>(index, 0, static_cast<long>(stack.size()));
    stack.insert(stack.begin() + index, *id);
}

void FakeCanvasHost::removeLayer(const std::optional<UUID>& id) {
    calls.push_back("removeLayer");
    if (!node(id)) {
        return;
    }
    nodes.erase(*id);
    std::erase(stack, *id);
}

// Visibility and lock changes are not logged in `calls`; a lock only turns off interactivity.
void FakeCanvasHost::setLayerVisible(const std::optional<UUID>& id, bool visible) {
    if (auto* n = node(id)) {
        n->visible = visible;
    }
}

void FakeCanvasHost::setLayerLocked(const std::optional<UUID>& id, bool locked) {
    if (auto* n = node(id)) {
        n->interactive = !locked;
    }
}

void FakeCanvasHost::setLayerTransform(const std::optional<UUID>& id,
                                       const std::optional<quorbel::graphics::AffineTransform>& transform) {
    calls.push_back("setLayerTransform");
    if (auto* n = node(id)) {
        n->transform = transform;
    }
}

void FakeCanvasHost::setLayerMaskImage(const std::optional<UUID>& id, const ImagePtr& image) {
    calls.push_back("setLayerMaskImage");
    if (auto* n = node(id)) {
        n->mask = image;
    }
}

void FakeCanvasHost::setLayerDisplaceImage(const std::optional<UUID>& id, const ImagePtr& image) {
    calls.push_back("setLayerDisplaceImage");
    if (auto* n = node(id)) {
        n->displace = image;
    }
}

void FakeCanvasHost::applyLayerAdjustmentSettings(const std::optional<UUID>& id,
                                                  const std::shared_ptr<AdjustmentSettingsМО>& settings) {
    // The node keeps its -1 values unless both the node and the settings exist.
    auto* n = node(id);
    if (n && settings) {
        n->hue = settings->hue();
        n->opacity = settings->opacity();
        n->blending = settings->blending();
    }
}

void FakeCanvasHost::attachEditController(EditControllerKind kind, const std::shared_ptr<LayerМО>& layer) {
    // Detaching with none goes through removeEditController and does not count in toolsMade.
    if (kind == EditControllerKind::none) {
        removeEditController();
        return;
    }
    ++toolsMade;
    toolKind = kind;
    toolLayer = layer->id();
    // The kind is stored before the settings are applied, because both apply functions ignore
    // settings that do not match toolKind. The brush size is cleared, so a kind that gets no
    // settings leaves it empty.
    toolBrushSize.reset();
    if (kind == EditControllerKind::mask) {
        applyMixSettingsToEditController(layer->mixSettings());
    } else if (kind == EditControllerKind::displace) {
        applyAnimateSettingsToEditController(layer->animateSettings());
    }
}

void FakeCanvasHost::finishEndedStrokes() {
    calls.push_back("finishEndedStrokes");
    // The list is taken out before posting, so strokes that observers add while being notified
    // wait in a fresh list for the next call; clear() makes the moved-from vector surely empty.
    auto strokes = std::move(endedStrokes);
    endedStrokes.clear();
    for (const auto& [name, stroke] : strokes) {
        AppNotification::center()->post(name, stroke);
    }
}

void FakeCanvasHost::removeEditController() {
    toolKind = EditControllerKind::none;
    toolLayer.reset();
}

void FakeCanvasHost::applyMixSettingsToEditController(const std::shared_ptr<MixSettingsМО>& settings) {
    if (toolKind == EditControllerKind::mask && settings) {
        toolBrushSize = settings->brushSize();
    }
}

void FakeCanvasHost::applyAnimateSettingsToEditController(
    const std::shared_ptr<AnimateSettingsМО>& settings) {
    // The displace tool also copies the speed onto its layer's node, if that node exists.
    if (toolKind == EditControllerKind::displace && settings) {
        toolBrushSize = settings->brushSize();
        if (auto* n = node(toolLayer)) {
            n->speed = settings->speed();
        }
    }
}

void FakeCanvasHost::applyAdjustmentValuesToEditController(const std::shared_ptr<MenuViewModel>& viewModel) {
    // Only an adjustment tool takes preview values; without a hue option, the last preview hue
    // stays.
    if (toolKind != EditControllerKind::adjustment || !viewModel) {
        return;
    }
    if (auto hue = viewModel->option("hue")) {
        toolPreviewHue = hue->normalValue();
    }
}

void FakeMenuBar::selectMenu(Menu menu, bool animated) {
    current = menu;
    selected = menu;
    lastSelectAnimated = animated;
    // A new selection drops the menu model, so the controller has to set one again after each
    // selectMenu.
    model.reset();
}

void FakeMenuBar::setLayersVisible(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) {
    layersVisible = visible;
    // The panel is created or kept through the editor, just as the real menu bar would open it.
    editor.showLayersMenu(visible, viewModel);
}

void FakeMenuBar::setCurrentMenuModel(const std::shared_ptr<MenuViewModel>& newModel) {
    // With no current menu, the model is dropped and, for button updates, not counted.
    if (current) {
        model = newModel;
    }
}

void FakeMenuBar::updateCurrentMenuButtons(const std::shared_ptr<MenuViewModel>& newModel) {
    if (current) {
        buttonsModel = newModel;
        ++buttonUpdates;
    }
}

std::optional<bool> FakeMenuBar::controlsShown() const {
    // The answer needs all three flags. Segment and bottom shown with the placeholder hidden gives
    // true, the exact opposite gives false, and any mix, such as segment hidden but bottom shown,
    // gives nullopt.
    if (!segmentHidden || !bottomHidden || !placeholderHidden) {
        return std::nullopt;
    }
    bool shown = !*segmentHidden && !*bottomHidden && *placeholderHidden;
    bool hidden = *segmentHidden && *bottomHidden && !*placeholderHidden;
    return shown || hidden ? std::optional<bool>(shown) : std::nullopt;
}

void FakeLayersPanel::addLayer(const ImagePtr& image, const UUID& id, bool visible, bool locked,
                               double order) {
    calls.push_back("addLayer");
    // The entry is built with order before visible and locked, unlike the parameter order.
    viewModel->layers.insert(std::make_shared<LayersViewModel::Layer>(image, id, order, visible, locked));
}

void FakeLayersPanel::moveLayer(const UUID& id, long) {
    // Only logged; the view model is left as it is.
    calls.push_back("moveLayer");
    (void)id;
}

void FakeLayersPanel::deleteLayer(const UUID& id) {
    calls.push_back("deleteLayer");
    // The entry is removed only if it is present, and the selection is cleared only when it named
    // this layer.
    if (auto entry = viewModel->layer(id)) {
        viewModel->layers.erase(entry);
        if (viewModel->selectedLayerID == id) {
            viewModel->selectedLayerID.reset();
        }
    }
}

void FakeLayersPanel::selectLayer(const std::optional<UUID>& id) {
    viewModel->selectedLayerID = id;
}

std::shared_ptr<FakeEditorScreen> FakeEditorScreen::make() {
    auto editor = std::make_shared<FakeEditorScreen>();
    // The menu keeps a reference to the screen it belongs to; canvas and panel stay null until
    // setupCanvas and showLayersMenu.
    editor->menu = std::make_shared<FakeMenuBar>(*editor);
    return editor;
}

void FakeEditorScreen::setupCanvas(double width, double height) {
    canvasSize = {width, height};
    // Each setup replaces the canvas host, so nodes and calls from an earlier canvas are gone.
    canvas = std::make_shared<FakeCanvasHost>();
}

void FakeEditorScreen::presentAlert(const std::shared_ptr<quorbel::ui::AlertController>& alert, bool) {
    alerts.push_back(alert);
}

void FakeEditorScreen::endTouches() {
    ++endTouchesCalls;
    // Every call is counted, but only a touch that was down counts as cut; the hook runs after the
    // touch has lifted.
    if (touchesDown) {
        ++touchesCut;
        touchesDown = false;
    }
    if (onEndTouches) {
        onEndTouches();
    }
}

void FakeEditorScreen::showSaveFailureNotice(const std::string& message) {
    saveFailureNotices.push_back(message);
    showsSaveFailureNotice = true;
}

void FakeEditorScreen::hideSaveFailureNotice() {
    // A hide counts only when a notice was showing.
    if (showsSaveFailureNotice) {
        ++saveFailureNoticeHides;
    }
    showsSaveFailureNotice = false;
}

void FakeEditorScreen::showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) {
    // If the panel is hidden or there is no view model, the earlier panel stays.
    if (visible && viewModel) {
        panel = std::make_shared<FakeLayersPanel>(viewModel);
    }
}

} // namespace modeltest
