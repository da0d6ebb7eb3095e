#pragma once

// Recording stand-ins for the editor screen, canvas host, menu bar and layers panel, so the project
// controller and its commands run headless. They keep the state a real screen would show (nodes in
// stacking order, the tool, menu models, panel entries) and the calls that were made.

#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/EditorScreen.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/Hosts/MenuBar.h"
#include "Model/Hosts/StrokeImage.h"
#include "Model/LayersViewModel.h"
#include "Model/ManagedObjects.h"
#include "Model/MenuViewModel.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace modeltest {

struct FakeNode {
    std::shared_ptr<const quorbel::graphics::Image> image;
    std::optional<quorbel::graphics::AffineTransform> transform;
    bool visible = true;
    bool interactive = true;
    std::shared_ptr<const quorbel::graphics::Image> mask;
    std::shared_ptr<const quorbel::graphics::Image> displace;
    float hue = -1, opacity = -1, speed = -1;
    int blending = -1;
};

class FakeCanvasHost : public CanvasHost {
public:
    void buildRenderLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                          const std::shared_ptr<LayerМО>& layer) override;
    bool hasLayerModel(const quorbel::foundation::UUID& id) const override { return nodes.contains(id); }
    void moveLayer(const std::optional<quorbel::foundation::UUID>& id, long index) override;
    void removeLayer(const std::optional<quorbel::foundation::UUID>& id) override;
    void setLayerVisible(const std::optional<quorbel::foundation::UUID>& id, bool visible) override;
    void setLayerLocked(const std::optional<quorbel::foundation::UUID>& id, bool locked) override;
    void setLayerTransform(const std::optional<quorbel::foundation::UUID>& id,
                           const std::optional<quorbel::graphics::AffineTransform>& transform) override;
    void setLayerMaskImage(const std::optional<quorbel::foundation::UUID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) override;
    void setLayerDisplaceImage(const std::optional<quorbel::foundation::UUID>& id,
                               const std::shared_ptr<const quorbel::graphics::Image>& image) override;
    void applyLayerAdjustmentSettings(const std::optional<quorbel::foundation::UUID>& id,
                                      const std::shared_ptr<AdjustmentSettingsМО>& settings) override;
    void setPlaying(bool playing) override { this->playing = playing; }
    EditControllerKind editControllerKind() const override { return toolKind; }
    void attachEditController(EditControllerKind kind, const std::shared_ptr<LayerМО>& layer) override;
    void removeEditController() override;
    void applyMixSettingsToEditController(const std::shared_ptr<MixSettingsМО>& settings) override;
    void applyAnimateSettingsToEditController(const std::shared_ptr<AnimateSettingsМО>& settings) override;
    void applyAdjustmentValuesToEditController(const std::shared_ptr<MenuViewModel>& viewModel) override;
    std::shared_ptr<const quorbel::graphics::Image> lastFramebufferImage() override { return lastFrame; }
    // Posts the strokes waiting in `endedStrokes` on the application's centre, in order.
    void finishEndedStrokes() override;

    FakeNode* node(const std::optional<quorbel::foundation::UUID>& id);

    std::map<quorbel::foundation::UUID, FakeNode> nodes;
    std::vector<quorbel::foundation::UUID> stack; // bottom first
    std::vector<std::string> calls;
    // Moves whose index lay beyond the last node (the engine treats them as a caller error).
    int outOfRangeMoves = 0;
    EditControllerKind toolKind = EditControllerKind::none;
    std::optional<quorbel::foundation::UUID> toolLayer;
    int toolsMade = 0;
    // What the tool last received: the brush size of the mix or animate settings, the preview's hue value.
    std::optional<float> toolBrushSize;
    std::optional<float> toolPreviewHue;
    std::optional<bool> playing;
    std::shared_ptr<const quorbel::graphics::Image> lastFrame;
    // Strokes that ended but whose images have not been posted yet: notification name and payload.
    std::vector<std::pair<const char*, StrokeImage>> endedStrokes;
};

class FakeEditorScreen;

class FakeMenuBar : public MenuBar {
public:
    explicit FakeMenuBar(FakeEditorScreen& editor) : editor(editor) {}
    void selectMenu(Menu menu, bool animated) override;
    void setLayersVisible(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) override;
    std::optional<Menu> currentMenuKind() const override { return current; }
    Menu selectedMenuKind() const override { return selected; }
    void setCurrentMenuModel(const std::shared_ptr<MenuViewModel>& model) override;
    void updateCurrentMenuButtons(const std::shared_ptr<MenuViewModel>& model) override;
    void setMenuSegmentContainerHidden(bool hidden) override { segmentHidden = hidden; }
    void setBottomContainerHidden(bool hidden) override { bottomHidden = hidden; }
    void setEmpyLabelViewHidden(bool hidden) override { placeholderHidden = hidden; }

    // Whether the layer controls show (both containers shown, the placeholder hidden) and agree.
    std::optional<bool> controlsShown() const;

    FakeEditorScreen& editor;
    std::optional<Menu> current;
    Menu selected = Menu::animate;
    bool lastSelectAnimated = false;
    std::shared_ptr<MenuViewModel> model;
    std::shared_ptr<MenuViewModel> buttonsModel;
    int buttonUpdates = 0;
    std::optional<bool> segmentHidden, bottomHidden, placeholderHidden;
    std::optional<bool> layersVisible;
};

class FakeLayersPanel : public LayersPanel {
public:
    explicit FakeLayersPanel(std::shared_ptr<LayersViewModel> viewModel) : viewModel(std::move(viewModel)) {}
    void addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                  const quorbel::foundation::UUID& id, bool visible, bool locked, double order) override;
    void moveLayer(const quorbel::foundation::UUID& id, long index) override;
    void deleteLayer(const quorbel::foundation::UUID& id) override;
    void selectLayer(const std::optional<quorbel::foundation::UUID>& id) override;
    std::shared_ptr<LayersViewModel> layersViewModel() const override { return viewModel; }
    void reloadData() override { ++reloads; }

    std::shared_ptr<LayersViewModel> viewModel;
    std::vector<std::string> calls;
    int reloads = 0;
};

class FakeEditorScreen : public EditorScreen {
public:
    static std::shared_ptr<FakeEditorScreen> make();

    void setupCanvas(double width, double height) override;
    std::shared_ptr<CanvasHost> canvasHost() const override { return canvas; }
    std::shared_ptr<MenuBar> menuBar() const override { return menu; }
    std::shared_ptr<LayersPanel> layersPanel() const override { return panel; }
    void setUndoButtonAlpha(double alpha) override { undoAlpha = alpha; }
    void setRedoButtonAlpha(double alpha) override { redoAlpha = alpha; }
    void presentAlert(const std::shared_ptr<quorbel::ui::AlertController>& alert, bool animated) override;
    void returnToEditing() override { ++returnsToEditing; }
    bool hasTouchesDown() const override { return touchesDown; }
    // As the editor's: a touch still down is cancelled, so it lifts; that cut is counted.
    void endTouches() override;
    void showSaveFailureNotice(const std::string& message) override;
    void hideSaveFailureNotice() override;

    // The editor's showLayersMenu: a new panel on the view model, or the panel kept hidden.
    void showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel);

    std::shared_ptr<FakeCanvasHost> canvas;
    std::shared_ptr<FakeMenuBar> menu;
    std::shared_ptr<FakeLayersPanel> panel;
    std::optional<std::pair<double, double>> canvasSize;
    std::optional<double> undoAlpha, redoAlpha;
    std::vector<std::shared_ptr<quorbel::ui::AlertController>> alerts;
    int returnsToEditing = 0;
    // Whether a touch is down on the screen (the test holds and lifts it).
    bool touchesDown = false;
    int endTouchesCalls = 0;
    // Runs at the end of each endTouches call (a save after rest begins with one).
    std::function<void()> onEndTouches;
    // Touches ended by endTouches while down: a stroke cut short.
    int touchesCut = 0;
    // Every message shown by showSaveFailureNotice, and whether one shows now.
    std::vector<std::string> saveFailureNotices;
    bool showsSaveFailureNotice = false;
    int saveFailureNoticeHides = 0;
};

} // namespace modeltest
