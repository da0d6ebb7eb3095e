// The canvas host's touches: what the gesture target makes of a tap, pan, pinch or rotation; the focus frame
// around the selected layer; the brush cursor; and the hand-off of ended strokes to the read-back.

#include "Editor/Canvas/BrushDisplaceGenerator.h"
#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/LayerTransform.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "QVMetalCanvas/KRAffineTransform.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceIdiom.h"
#include "platform/ui/FeedbackGenerators.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <cmath>

namespace foundation = quorbel::foundation;
namespace ui = quorbel::ui;
using State = ui::GestureRecognizerState;

namespace {

// Selection is posted with a layer id, or without one when no interactive layer is hit or the tap
// is outside the viewport.
const char* const kSelectLayer = "AppNotification_Canvas_selectLayer";
const char* const kEndTransformation = "AppNotification_Canvas_endTransformation";
const char* const kEndDrawingMask = "AppNotification_Canvas_endDrawingMask";
const char* const kEndDrawingDisplace = "AppNotification_Canvas_endDrawingDisplace";

bool isEnd(State state) {
    // A cancelled gesture ends a drag or stroke just as an ended one does, so the model still
    // hears of it.
    return state == State::ended || state == State::cancelled;
}

double nativeScale() {
    return ui::Screen::main().nativeScale();
}

// √(a² + c²): the horizontal scale of a transform built from translations, rotations and uniform scalings.
double horizontalScale(double a, double c) {
    // Example: scale 2 turned by 90° gives a = 0, c = 2, so the result is 2. The rotation does not
    // change the result.
    return std::sqrt(a * a + c * c);
}

} // namespace

// A non-null node becomes the focused layer and gets the focus frame. Any other target hides the
// frame. An edit tool gets this controller as its delegate through an aliasing pointer that shares
// the controller's ownership.
void CanvasViewController::setGestureTarget(GestureTarget target) {
    gestureTarget = std::move(target);
    if (auto* node = std::get_if<std::shared_ptr<RenderDisplaceImage>>(&gestureTarget); node && *node) {
        focusedLayer = *node;
        showFocusFrame(**node);
        return;
    }
    focusedLayer = nullptr;
    layerFocusView->setHidden(true);
    if (auto* tool = std::get_if<std::shared_ptr<LayerEditController>>(&gestureTarget); tool && *tool) {
        (*tool)->setDelegate(std::shared_ptr<LayerEditControllerDelegate>(shared_from_this(), this));
    }
}

void CanvasViewController::showFocusFrame(const RenderDisplaceImage& node) {
    const double s = nativeScale();
    layerFocusView->setHidden(false);
    // The transform is reset before the frame is set, so the frame is applied untransformed.
    // placeFocusFrame then sets the real transform.
    layerFocusView->setTransform(ui::AffineTransform::identity());
    // The size goes from pixels to points. Example: a 600×400 node at native scale 2 gives a
    // 300×200 frame.
    layerFocusView->setFrame(ui::Rect{0, 0, node.size().x / s, node.size().y / s});
    placeFocusFrame(node);
}

void CanvasViewController::placeFocusFrame(const RenderDisplaceImage& node) {
    const float k = canvas->viewportScale();
    // Every column is divided by the viewport scale, and then the translation by the native scale.
    // This carries the node's canvas-pixel transform into the view's points.
    float3x3 m = node.anchoredTransform();
    for (auto& column : m.columns) {
        column = float3{column.x / k, column.y / k, column.z / k};
    }
    auto t = affineTransformFromFloat3x3(m);
    const double s = nativeScale();
    t.tx /= s;
    t.ty /= s;
    layerFocusView->setTransform(t);
    // The border is divided by the frame's own scale so it keeps a steady on-screen width.
    // Example: a layer scaled 3 gets 0.5, which is about 1.5 points on screen, or 0.75 (2.25 on
    // screen) on a pad.
    double border = 1.5 / horizontalScale(t.a, t.c);
    if (ui::DeviceIdiom::current() == ui::UserInterfaceIdiom::pad) {
        border *= 1.5;
    }
    layerFocusView->setBorderWidth(border);
}

void CanvasViewController::didTap(KRCanvas& tapped, State, float3 p) {
    // Taps are ignored while a mask or displace tool owns the gestures.
    if (std::holds_alternative<std::shared_ptr<LayerEditController>>(gestureTarget)) {
        return;
    }
    const float2 viewport = tapped.viewportPixelSize();
    if (p.x < 0 || p.y < 0 || p.x > viewport.x || p.y > viewport.y) {
        notificationCenter->post(kSelectLayer);
        return;
    }
    const auto hits = tapped.hitTest(p);
    // Hits are walked from the last one back. Hidden or non-interactive quads are passed over. The
    // first remaining quad decides: its layer id if it is a layer node, else the break leads to a
    // selection with no id. A layer beneath it is never chosen.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        const auto& quad = *it;
        if (!quad->isVisible || !quad->isInteractive) {
            continue;
        }
        for (const auto& [id, node] : layerModels) {
            if (node.get() == quad.get()) {
                notificationCenter->post(kSelectLayer, id);
                return;
            }
        }
        break;
    }
    notificationCenter->post(kSelectLayer);
}

void CanvasViewController::didPan(KRCanvas&, State state, float3 location, float3 translation) {
    if (auto* node = std::get_if<std::shared_ptr<RenderDisplaceImage>>(&gestureTarget); node && *node) {
        panLayer(**node, state, translation);
        return;
    }
    auto* tool = std::get_if<std::shared_ptr<LayerEditController>>(&gestureTarget);
    if (!tool || !*tool) {
        return;
    }
    // Only mask and displace tools paint. Any other tool ignores pans.
    if (auto mask = std::dynamic_pointer_cast<MaskEditController>(*tool)) {
        paint(*mask, state, location, translation);
    } else if (auto displace = std::dynamic_pointer_cast<DisplaceEditController>(*tool)) {
        paint(*displace, state, location, translation);
    }
}

void CanvasViewController::panLayer(RenderDisplaceImage& node, State state, float3 translation) {
    // A locked or non-interactive layer buzzes once at the start of the gesture and does not move.
    if (!node.isInteractive) {
        if (state == State::began) {
            playErrorHaptic();
        }
        return;
    }
    // The pan translation is converted into the parent's space, because that is the space the
    // node's transform lives in.
    const float3 d = canvas->convertPoint(node.parent().get(), translation);
    if (state == State::began) {
        // The focus frame stays hidden during the drag, and endTransformation shows it again.
        layerFocusView->setHidden(true);
    }
    node.setTransform(float3x3Translated(node.transform(), float2{d.x, d.y}));
    if (isEnd(state)) {
        endTransformation(node);
    }
}

void CanvasViewController::didPinch(KRCanvas&, State state, float3 location, float scale) {
    if (auto node = targetNode()) {
        transformLayer(*node, state, location, float3x3Scale(scale, scale));
    }
}

void CanvasViewController::didRotate(KRCanvas&, State state, float3 location, float rotation) {
    if (auto node = targetNode()) {
        transformLayer(*node, state, location, float3x3RotationRadians(rotation));
    }
}

// Null unless the gesture target is a layer node. Pinch, rotate and the container zoom all rely on
// this check.
std::shared_ptr<RenderDisplaceImage> CanvasViewController::targetNode() const {
    auto* node = std::get_if<std::shared_ptr<RenderDisplaceImage>>(&gestureTarget);
    return node ? *node : nullptr;
}

// The change acts about the fingers' centre in the space of the node's transform.
void CanvasViewController::transformLayer(RenderDisplaceImage& node, State state, float3 location,
                                          const float3x3& change) {
    if (!node.isInteractive) {
        if (state == State::began) {
            playErrorHaptic();
        }
        return;
    }
    const float3 q = convertPointToNode(node.parent().get(), location);
    if (state == State::began) {
        layerFocusView->setHidden(true);
    }
    // Shift by −q, apply the change, shift back by q. This makes the fingers' point q the fixed
    // point of the scale or rotation.
    node.setTransform(float3x3Translated(node.transform(), float2{-q.x, -q.y}));
    node.setTransform(change * node.transform());
    node.setTransform(float3x3Translated(node.transform(), float2{q.x, q.y}));
    if (isEnd(state)) {
        endTransformation(node);
    }
}

void CanvasViewController::endTransformation(RenderDisplaceImage& node) {
    // The final transform goes to listeners as an affine transform. The frame is then placed at
    // the layer's new position.
    notificationCenter->post(kEndTransformation, layertransform::affine(node.transform()));
    layerFocusView->setHidden(false);
    placeFocusFrame(node);
}

template <class Tool>
void CanvasViewController::paint(Tool& tool, State state, float3 location, float3 translation) {
    auto node = tool.target();
    if (!node) {
        return;
    }
    if (!node->isInteractive) {
        if (state == State::began) {
            playErrorHaptic();
        }
        return;
    }
    // Began rebuilds the brush and shows the cursor. Ended or cancelled hands the stroke off
    // without adding a point. States other than began and changed are ignored.
    if (state == State::began) {
        tool.updateBrush();
        showBrushCursor(brushtip::diameter(tool.size, tool.padBrushAddition), location);
    } else if (isEnd(state)) {
        endStroke(tool);
        return;
    } else if (state != State::changed) {
        return;
    }
    // Points are added in the node's own space, so strokes follow the layer's transform.
    const float3 q = convertPointToNode(node.get(), location);
    tool.addPoint(float2{q.x, q.y});
    moveBrushCursor(translation);
}

void CanvasViewController::endStroke(LayerEditController& tool) {
    auto node = tool.target();
    // A stroke is queued for read-back only if its node is still in layerModels. previousPoint is
    // reset either way, so the next stroke does not join onto this one.
    const auto id = node ? layerID(*node) : std::nullopt;
    if (auto* mask = dynamic_cast<MaskEditController*>(&tool)) {
        if (id) {
            strokeReadback_.strokeEnded(mask->brushGenerator, node, *id, StrokeReadback::Kind::mask);
        }
        mask->previousPoint.reset();
    } else if (auto* displace = dynamic_cast<DisplaceEditController*>(&tool)) {
        if (id) {
            strokeReadback_.strokeEnded(displace->brushGenerator, node, *id, StrokeReadback::Kind::displace);
        }
        displace->previousPoint.reset();
    }
    brushView->setHidden(true);
}

std::optional<CanvasViewController::LayerID>
CanvasViewController::layerID(const RenderDisplaceImage& node) const {
    for (const auto& [id, candidate] : layerModels) {
        if (candidate.get() == &node) {
            return id;
        }
    }
    return std::nullopt;
}

// Runs after each rendered frame from canvasDidRender. It posts only strokes whose read-back is
// ready, so unfinished ones wait for later frames.
void CanvasViewController::readBackEndedStrokes() {
    for (auto& ready : strokeReadback_.takeReady()) {
        if (ready.kind == StrokeReadback::Kind::mask) {
            postMaskImage(ready.texture, ready.layerID);
        } else {
            postDisplaceImage(ready.texture, ready.layerID);
        }
    }
}

void CanvasViewController::finishEndedStrokes() {
    // Every pending stroke is forced out now, and strokeImages_ is then told to finish.
    for (auto& ready : strokeReadback_.finishNow()) {
        postReadBack(ready.texture, ready.layerID,
                     ready.kind == StrokeReadback::Kind::mask ? kEndDrawingMask : kEndDrawingDisplace);
    }
    strokeImages_->finish();
}

void CanvasViewController::postMaskImage(const std::shared_ptr<quorbel::gpu::Texture>& texture,
                                         const LayerID& id) {
    postReadBack(texture, id, kEndDrawingMask);
}

void CanvasViewController::postDisplaceImage(const std::shared_ptr<quorbel::gpu::Texture>& texture,
                                             const LayerID& id) {
    postReadBack(texture, id, kEndDrawingDisplace);
}

// The pixels are read on a global queue; the notification goes out on the main queue.
void CanvasViewController::postReadBack(const std::shared_ptr<quorbel::gpu::Texture>& texture,
                                        const LayerID& id, const char* name) {
    strokeImages_->readAndPost(texture, id, name, notificationCenter);
}

void CanvasViewController::showBrushCursor(double diameter, float3 location) {
    const double z = containerZoom();
    // Locations come in canvas pixels. Dividing by nativeScale × viewportScale gives the view's
    // points.
    const double sk = nativeScale() * canvas->viewportScale();
    // The size is divided by the container zoom, which the container's own scale undoes. Example:
    // diameter 60 at zoom 2 gives a 30-point view that shows 60 points wide.
    const double w = diameter / z;
    const double cx = location.x / sk;
    const double cy = location.y / sk;
    brushView->setTransform(ui::AffineTransform::identity());
    brushView->setFrame(ui::Rect{cx - w / 2, cy - w / 2, w, w});
    // A corner radius of half the width makes the square view a circle. The 2/z border likewise
    // shows as 2 points at any zoom.
    brushView->setCornerRadius(w / 2);
    brushView->setBorderColor(ui::Color::white());
    brushView->setBorderWidth(2 / z);
    brushView->setAlpha(0.6);
    brushView->setHidden(false);
}

void CanvasViewController::moveBrushCursor(float3 translation) {
    // The pan translation is in canvas pixels. It is divided by every scale between those pixels
    // and the cursor's own coordinates before being applied.
    const double step = nativeScale() * canvas->viewportScale() * containerZoom();
    brushView->setTransform(brushView->transform().translatedBy(translation.x / step, translation.y / step));
}

float CanvasViewController::brushScale() {
    // The ratio of viewport scale to container zoom. It falls as the user zooms the container in.
    return static_cast<float>(canvas->viewportScale() / containerZoom());
}

void CanvasViewController::playErrorHaptic() {
    ui::NotificationFeedbackGenerator().notificationOccurred(
        ui::NotificationFeedbackGenerator::FeedbackType::error);
}
