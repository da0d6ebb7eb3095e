// The canvas container's own zoom: two-finger pans move it, pinches zoom it up to 20 times about the
// fingers, and a double tap or a pinch released at or below the unzoomed size springs it back. While a layer
// node is the gesture target, pans and pinches belong to the layer.

#include "Editor/Canvas/CanvasViewController.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui = quorbel::ui;
using State = ui::GestureRecognizerState;

namespace {

// Upper bound on the container's total zoom. A pinch step that would pass it is dropped.
constexpr double kMaximumZoom = 20;

// Captures the controller weakly, so recognizers do not keep it alive. After it is gone, the
// action does nothing.
template <class Recognizer>
std::shared_ptr<Recognizer> makeRecognizer(const std::weak_ptr<CanvasViewController>& host,
                                           void (CanvasViewController::*action)(ui::GestureRecognizer&)) {
    return std::make_shared<Recognizer>([host, action](ui::GestureRecognizer& recognizer) {
        if (auto strong = host.lock()) {
            (strong.get()->*action)(recognizer);
        }
    });
}

} // namespace

// The two-finger pan goes on the container; the pinch and double tap go on the view. All three
// share this controller as delegate, which lets them run together with the canvas's gestures.
void CanvasViewController::installZoomGestures() {
    auto self = std::static_pointer_cast<CanvasViewController>(shared_from_this());
    std::shared_ptr<ui::GestureRecognizerDelegate> asDelegate(
        self, static_cast<ui::GestureRecognizerDelegate*>(this));
    auto pan = makeRecognizer<ui::PanGestureRecognizer>(self, &CanvasViewController::onCanvasPan);
    pan->minimumNumberOfTouches = 2;
    pan->setDelegate(asDelegate);
    canvasContainer.lock()->addGestureRecognizer(pan);
    auto pinch = makeRecognizer<ui::PinchGestureRecognizer>(self, &CanvasViewController::onCanvasPinch);
    pinch->setDelegate(asDelegate);
    view()->addGestureRecognizer(pinch);
    auto tap = makeRecognizer<ui::TapGestureRecognizer>(self, &CanvasViewController::onCanvasTap);
    tap->numberOfTapsRequired = 2;
    // The canvas's single tap would otherwise fail the double tap when it recognises the first tap.
    tap->setDelegate(asDelegate);
    view()->addGestureRecognizer(tap);
}

double CanvasViewController::containerZoom() const {
    auto container = canvasContainer.lock();
    if (!container) {
        return 1;
    }
    const auto t = container->transform();
    // Same √(a² + c²) horizontal scale as the focus frame uses. It falls back to 1 with no
    // container, or a zero scale, so callers can divide by it.
    const double zoom = std::sqrt(t.a * t.a + t.c * t.c);
    return zoom > 0 ? zoom : 1;
}

void CanvasViewController::onCanvasPan(ui::GestureRecognizer& recognizer) {
    auto container = canvasContainer.lock();
    if (targetNode() || !container) {
        return;
    }
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    if (pan.state() == State::began) {
        // The canvas's own pan is cancelled as the container pan starts, so the same fingers do
        // not also drag a layer or paint.
        canvas->cancelPanGesture();
    }
    const ui::Point t = pan.translation(container);
    container->setTransform(container->transform().translatedBy(t.x, t.y));
    // Resetting the translation makes each call add only the movement since the last one.
    pan.setTranslation(ui::Point{0, 0}, container);
}

void CanvasViewController::onCanvasPinch(ui::GestureRecognizer& recognizer) {
    auto container = canvasContainer.lock();
    if (targetNode() || !container) {
        return;
    }
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    const State state = pinch.state();
    if (state == State::began) {
        canvas->cancelPanGesture();
    }
    const double s = pinch.scale();
    const ui::Point p = pinch.location(container);
    const ui::Size size = container->bounds().size;
    // A step is applied only if the result stays within kMaximumZoom. Example: at zoom 18, s = 1.2
    // would give 21.6, so that step is ignored.
    if (state == State::changed && s * containerZoom() <= kMaximumZoom) {
        // The fingers' offset from the container's centre. Shifting by it before scaling and back
        // after keeps the point under the fingers fixed.
        const double cx = p.x - 0.5 * size.width;
        const double cy = p.y - 0.5 * size.height;
        container->setTransform(
            container->transform().translatedBy(cx, cy).scaledBy(s, s).translatedBy(-cx, -cy));
        pinch.setScale(1);
        return;
    }
    // Releasing a pinch at or below the unzoomed size springs back.
    if ((state == State::ended || state == State::cancelled) && s * containerZoom() <= 1) {
        springBack();
    }
    // The scale is reset after every call, so pinch.scale() is always the change since the last
    // call.
    pinch.setScale(1);
}

void CanvasViewController::onCanvasTap(ui::GestureRecognizer&) {
    springBack();
}

void CanvasViewController::springBack() {
    // Holds the container weakly, so the animation does not keep a removed container alive.
    std::weak_ptr<ui::View> weakContainer = canvasContainer;
    ui::View::animate(0.3, 0, 0.8, 2.0, ui::AnimationOptions{}, [weakContainer] {
        if (auto container = weakContainer.lock()) {
            container->setTransform(ui::AffineTransform::identity());
        }
    });
}

bool CanvasViewController::shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&, ui::GestureRecognizer&) {
    // Always true, so the container's gestures and the canvas's gestures are recognised together.
    return true;
}
