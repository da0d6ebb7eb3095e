#pragma once

#include "Editor/Canvas/LayerEditControllerDelegate.h"
#include "Editor/Canvas/StrokeImageQueue.h"
#include "Editor/Canvas/StrokeReadback.h"
#include "Model/Hosts/CanvasHost.h"
#include "QVMetalCanvas/KRCanvasDelegates.h"
#include "QVMetalCanvas/KRMath.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

namespace quorbel::foundation {
class NotificationCenter;
}
namespace quorbel::graphics {
class Image;
}

class KRCanvas;
class KRContext;
class LayerEditController;
class RenderDisplaceImage;

// The canvas host of the editor: makes the engine's context and canvas inside its container view, draws the
// checkered background under the layers, and keeps the render node of every project layer by identifier.
// It runs the animation clock (frame delegate), turns touches into selection, layer transforms and brush
// strokes (gesture delegate), answers the edit tools' brush scale, and zooms its container. It never changes
// the project: the end of every gesture is posted as a notification. Main thread only.
class CanvasViewController : public quorbel::ui::ViewController,
                             public CanvasHost,
                             public KRCanvasDelegate,
                             public KRCanvasGestureDelegate,
                             public LayerEditControllerDelegate,
                             public quorbel::ui::GestureRecognizerDelegate {
public:
    using GestureTarget = std::variant<std::monostate, std::shared_ptr<RenderDisplaceImage>,
                                       std::shared_ptr<LayerEditController>>;
    using LayerID = quorbel::foundation::UUID;

    static std::shared_ptr<CanvasViewController> make();
    ~CanvasViewController() override;

    // Members are destroyed in reverse order: the nodes and the canvas go before the context they point to.
    std::shared_ptr<KRContext> context;
    std::shared_ptr<KRCanvas> canvas;
    // The project's canvas size in pixels; set before the view loads.
    quorbel::ui::Size canvasSize{0, 0};
    std::weak_ptr<quorbel::ui::View> canvasContainer;
    std::shared_ptr<quorbel::ui::View> layerFocusView;
    std::shared_ptr<LayerEditController> editController;
    std::shared_ptr<quorbel::ui::View> brushView;
    bool isPlaying = true;
    bool isPaused = false;
    std::unordered_map<LayerID, std::shared_ptr<RenderDisplaceImage>> layerModels;
    GestureTarget gestureTarget;
    std::optional<std::uint64_t> lastFrameRenderTime;
    float time = 0;
    std::shared_ptr<RenderDisplaceImage> focusedLayer;

    // Where the canvas notifications go: the application's centre unless replaced.
    std::shared_ptr<quorbel::foundation::NotificationCenter> notificationCenter;
    // The monotonic uptime in nanoseconds the clock reads; replaceable for tests.
    std::function<std::uint64_t()> uptimeNanoseconds;

    virtual void setGestureTarget(GestureTarget target);
    void setPlaying(bool playing) override;

    // Layer operations. Every one but addLayer does nothing for an absent identifier or one without a node.
    // No image: no node. No transform: fitted to the canvas, centred.
    void addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                  std::optional<quorbel::graphics::AffineTransform> transform, const LayerID& id,
                  bool isVisible, bool isLocked);
    // index among the layers that have a node, 0 the bottom-most; clamped to the nodes there are.
    void moveLayer(const std::optional<LayerID>& id, long index) override;
    void setLayerLocked(const std::optional<LayerID>& id, bool locked) override;
    void setLayerVisible(const std::optional<LayerID>& id, bool visible) override;
    void setLayerTransform(const std::optional<LayerID>& id,
                           const std::optional<quorbel::graphics::AffineTransform>& transform) override;
    void removeLayer(const std::optional<LayerID>& id) override;
    // The node of a layer, or nil.
    std::shared_ptr<RenderDisplaceImage> layerNode(const LayerID& id) const;
    // The stacking index for moveLayer of `id` given the project's layer order bottom first: the number of
    // layers below it that have a node.
    long nodeIndex(const std::vector<LayerID>& projectOrder, const LayerID& id) const;

    // What the project controller and its commands call (see CanvasHost).
    void buildRenderLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                          const std::shared_ptr<LayerМО>& layer) override;
    bool hasLayerModel(const LayerID& id) const override;
    void setLayerMaskImage(const std::optional<LayerID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) override;
    void setLayerDisplaceImage(const std::optional<LayerID>& id,
                               const std::shared_ptr<const quorbel::graphics::Image>& image) override;
    void applyLayerAdjustmentSettings(const std::optional<LayerID>& id,
                                      const std::shared_ptr<AdjustmentSettingsМО>& settings) override;
    EditControllerKind editControllerKind() const override;
    void attachEditController(EditControllerKind kind, const std::shared_ptr<LayerМО>& layer) override;
    void removeEditController() override;
    void applyMixSettingsToEditController(const std::shared_ptr<MixSettingsМО>& settings) override;
    void applyAnimateSettingsToEditController(const std::shared_ptr<AnimateSettingsМО>& settings) override;
    void applyAdjustmentValuesToEditController(const std::shared_ptr<MenuViewModel>& viewModel) override;
    std::shared_ptr<const quorbel::graphics::Image> lastFramebufferImage() override;

    // Touches (the canvas's gesture delegate).
    void didTap(KRCanvas& canvas, State state, float3 location) override;
    void didPan(KRCanvas& canvas, State state, float3 location, float3 translation) override;
    void didPinch(KRCanvas& canvas, State state, float3 location, float scale) override;
    void didRotate(KRCanvas& canvas, State state, float3 location, float rotation) override;
    void placeFocusFrame(const RenderDisplaceImage& node);
    void showBrushCursor(double diameter, float3 location);
    void moveBrushCursor(float3 translation);
    // Reads back every ended stroke, those still waiting for a frame and those whose read-back is on its
    // way, and posts their images before it returns: for the editor to call before it pauses the canvas for
    // good, so no stroke misses the save.
    void finishEndedStrokes() override;
    // The stroke's image read from the texture on a global queue, then posted on the main queue with the
    // painted layer's id, after the strokes that ended before it.
    void postMaskImage(const std::shared_ptr<quorbel::gpu::Texture>& texture, const LayerID& id);
    void postDisplaceImage(const std::shared_ptr<quorbel::gpu::Texture>& texture, const LayerID& id);

    // The animation clock (the canvas's frame delegate).
    void canvasWillRender(KRCanvas& canvas) override;
    void canvasDidRender(KRCanvas& canvas) override;

    // The edit tools' delegate: the canvas's viewport scale over the container zoom.
    float brushScale() override;

    // The container's zoom gestures.
    void onCanvasPan(quorbel::ui::GestureRecognizer& recognizer);
    void onCanvasPinch(quorbel::ui::GestureRecognizer& recognizer);
    void onCanvasTap(quorbel::ui::GestureRecognizer& recognizer);
    bool shouldRecognizeSimultaneouslyWith(quorbel::ui::GestureRecognizer& recognizer,
                                           quorbel::ui::GestureRecognizer& other) override;
    // √(a² + c²) of the container's transform.
    double containerZoom() const;

    void loadView() override;
    void viewDidLoad() override;
    // A new size of the container changes the viewport scale: the focus frame is placed again.
    void viewDidLayoutSubviews() override;

protected:
    CanvasViewController();
    // The error haptic of a gesture on a locked layer.
    virtual void playErrorHaptic();

private:
    void makeCanvas();
    void makeBackground();
    void makeFocusFrame();
    void makeBrushCursor();
    void installZoomGestures();
    void placeLayer(RenderDisplaceImage& node, std::optional<quorbel::graphics::AffineTransform> transform);
    void showFocusFrame(const RenderDisplaceImage& node);
    void panLayer(RenderDisplaceImage& node, State state, float3 translation);
    void transformLayer(RenderDisplaceImage& node, State state, float3 location, const float3x3& change);
    void endTransformation(RenderDisplaceImage& node);
    template <class Tool> void paint(Tool& tool, State state, float3 location, float3 translation);
    void endStroke(LayerEditController& tool);
    void readBackEndedStrokes();
    void postReadBack(const std::shared_ptr<quorbel::gpu::Texture>& texture, const LayerID& id,
                      const char* name);
    // The id under which the node is kept in layerModels.
    std::optional<LayerID> layerID(const RenderDisplaceImage& node) const;
    void springBack();
    std::shared_ptr<RenderDisplaceImage> targetNode() const;

    StrokeReadback strokeReadback_;
    std::shared_ptr<StrokeImageQueue> strokeImages_ = StrokeImageQueue::make();
    std::shared_ptr<quorbel::ui::View> containerView_;
};
