/*
 * Turns touches on the container's superview into gesture delegate calls. setupGestures makes pan,
 * pinch, rotation and tap recognisers, and their actions hold the canvas only weakly. Each handler
 * converts the location from view points to viewport pixels and resets the recogniser's running
 * value, so the next event reports only the change. It then calls the delegate. Only a pinch
 * paired with a rotation is recognised together.
 */
#include "QVMetalCanvas/KRCanvas.h"

#include "platform/ui/MetalView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui = quorbel::ui;

namespace {

template <class Recognizer>
std::shared_ptr<Recognizer> makeRecognizer(const std::weak_ptr<KRCanvas>& canvas,
                                           void (KRCanvas::*action)(ui::GestureRecognizer&)) {
    // The action captures the canvas weakly together with the member pointer. Once the canvas is
    // gone the action does nothing, and a recogniser never keeps the canvas alive.
    return std::make_shared<Recognizer>([canvas, action](ui::GestureRecognizer& recognizer) {
        if (auto strong = canvas.lock()) {
            (strong.get()->*action)(recognizer);
        }
    });
}

} // namespace

void KRCanvas::setupGestures() {
    // Both pointers need the canvas to be owned by a shared_ptr already. The delegate pointer
    // shares that ownership while pointing at the gesture delegate base.
    std::weak_ptr<KRCanvas> weakSelf = std::static_pointer_cast<KRCanvas>(shared_from_this());
    std::shared_ptr<ui::GestureRecognizerDelegate> asDelegate(
        shared_from_this(), static_cast<ui::GestureRecognizerDelegate*>(this));
    auto container = containerView.lock();
    auto host = container ? container->superview() : nullptr;

    auto pan = makeRecognizer<ui::PanGestureRecognizer>(weakSelf, &KRCanvas::onPan);
    pan->setDelegate(asDelegate);
    auto pinch = makeRecognizer<ui::PinchGestureRecognizer>(weakSelf, &KRCanvas::onPinch);
    pinch->setDelegate(asDelegate);
    auto rotation = makeRecognizer<ui::RotationGestureRecognizer>(weakSelf, &KRCanvas::onRotate);
    rotation->setDelegate(asDelegate);
    auto tap = makeRecognizer<ui::TapGestureRecognizer>(weakSelf, &KRCanvas::onTap);

    // Recognisers belong to the view they are attached to; without a host view they never fire.
    if (host) {
        host->addGestureRecognizer(pan);
        host->addGestureRecognizer(pinch);
        host->addGestureRecognizer(rotation);
        host->addGestureRecognizer(tap);
    }
    // Kept weakly for cancelPanGesture. Without a host, nothing else owns pan, so this pointer
    // expires when the function returns.
    panGesture = pan;
}

void KRCanvas::cancelPanGesture() {
    // Only a pan in progress can be cancelled; a cancelled state set on an idle recogniser would
    // otherwise reach the delegate as a pan that never began.
    auto pan = panGesture.lock();
    if (pan && (pan->state() == ui::GestureRecognizerState::began ||
                pan->state() == ui::GestureRecognizerState::changed)) {
        pan->setState(ui::GestureRecognizerState::cancelled);
    }
}

float3 KRCanvas::viewportPoint(ui::Point location) const {
    // Points times the native scale give drawable pixels, and times viewportScale give viewport
    // pixels. Example: x 100 at scale 2, with a 2048 viewport over a 1024 drawable, gives 400.
    const double s = ui::Screen::main().nativeScale();
    const float k = viewportScale();
    return float3{static_cast<float>(location.x * s) * k, static_cast<float>(location.y * s) * k, 1};
}

void KRCanvas::onTap(ui::GestureRecognizer& recognizer) {
    const float3 location = viewportPoint(recognizer.location(metalView.get()));
    if (auto d = gestureDelegate.lock()) {
        d->didTap(*this, recognizer.state(), location);
    }
}

void KRCanvas::onPan(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const float3 location = viewportPoint(pan.location(metalView.get()));
    const auto host = pan.view();
    // The translation is converted like a point, then reset to zero so the next event reports only
    // the movement since this one.
    const float3 translation = viewportPoint(pan.translation(host.get()));
    pan.setTranslation(ui::Point{0, 0}, host.get());
    if (auto d = gestureDelegate.lock()) {
        d->didPan(*this, pan.state(), location, translation);
    }
}

void KRCanvas::onPinch(ui::GestureRecognizer& recognizer) {
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    const float3 location = viewportPoint(pinch.location(metalView.get()));
    const double scale = pinch.scale();
    // Resetting to 1 makes each report a factor relative to the previous event: 1.1 and then 1.1
    // means 1.21 overall.
    pinch.setScale(1);
    if (auto d = gestureDelegate.lock()) {
        d->didPinch(*this, pinch.state(), location, static_cast<float>(scale));
    }
}

void KRCanvas::onRotate(ui::GestureRecognizer& recognizer) {
    auto& rotation = static_cast<ui::RotationGestureRecognizer&>(recognizer);
    const float3 location = viewportPoint(rotation.location(metalView.get()));
    const double angle = rotation.rotation();
    // Reset to 0 so each reported angle is the step since the previous event.
    rotation.setRotation(0);
    if (auto d = gestureDelegate.lock()) {
        d->didRotate(*this, rotation.state(), location, static_cast<float>(angle));
    }
}

bool KRCanvas::shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& recognizer,
                                                 ui::GestureRecognizer& other) {
    // Only a pinch asked about a rotation answers true. A rotation asked about a pinch, and any
    // pairing with a pan, give false.
    return dynamic_cast<ui::PinchGestureRecognizer*>(&recognizer) != nullptr &&
           dynamic_cast<ui::RotationGestureRecognizer*>(&other) != nullptr;
}
