/*
 * Window is the root View that holds the host window, the touch dispatcher, the modal queue and
 * per-window GPU frame state. make opens the host with one retry unless the display is
 * unreachable, falling back to headless mode with the failure recorded. makeKeyAndVisible installs
 * the event pump and starts a display link whose ticks advance animations and render while a
 * redraw is needed or animations run. renderFrame lays out, encodes through the Compositor into a
 * drawable and keeps one command buffer in flight; snapshot and presentedFrame read the last frame
 * back as an RGBA image. Frame state sits in the type-erased displayLink_ slot, created on first
 * use by frameState.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ModalQueue.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {

// GPU objects kept between frames: the layer, the last texture for readback, the last command
// buffer to wait on, and the display link.
struct WindowFrameState {
    std::shared_ptr<gpu::MetalLayer> layer;
    std::shared_ptr<gpu::Texture> lastFrame;
    std::shared_ptr<gpu::CommandBuffer> lastCommandBuffer;
    std::shared_ptr<foundation::DisplayLink> link;
};

namespace {
WindowFrameState& frameState(std::shared_ptr<void>& slot) {
    // The slot is filled only here, always with a WindowFrameState, which is what makes the
    // static_cast below valid.
    if (!slot)
        slot = std::make_shared<WindowFrameState>();
    return *static_cast<WindowFrameState*>(slot.get());
}
} // namespace

std::shared_ptr<Window> Window::make(const WindowOptions& options) {
    Screen& screen = Screen::main();
    // Size and scale not given in the options come from the main screen.
    Size size = options.size.value_or(screen.bounds().size);
    double scale = options.scale.value_or(screen.scale());
    auto window = std::make_shared<Window>(Rect{0, 0, size.width, size.height}, scale, options.headless);
    if (options.headless)
        return window;
    SDLHost::OpenFailure failure;
    window->sdl_ = SDLHost::open(*window, options.title, size, scale, failure);
    // A busy display can fail an open that works a moment later; one that cannot be reached will not.
    if (!window->sdl_ && !failure.displayUnreachable) {
        std::this_thread::sleep_for(kReopenPause);
        window->sdl_ = SDLHost::open(*window, options.title, size, scale, failure);
    }
    // A window whose host did not open still works headless, keeping the reason and reachability
    // for callers.
    if (!window->sdl_) {
        window->headless_ = true;
        window->openFailure_ = failure.reason;
        window->displayUnreachable_ = failure.displayUnreachable;
    }
    return window;
}

Window::Window(Rect frame, double scale, bool headless)
    : View(frame), headless_(headless), scale_(scale), dispatcher_(std::make_shared<TouchDispatcher>(*this)),
      modalQueue_(std::make_unique<ModalQueue>(*this)) {
    window_ = this;
    setBackgroundColor(Color::black());
}

Window::~Window() {
    // The link is stopped first so no tick renders during teardown. Then the GPU work is awaited
    // so nothing in flight outlives the window's resources, and the event pump that points into
    // sdl_ is cleared.
    auto& state = frameState(displayLink_);
    if (state.link)
        state.link->invalidate();
    if (state.lastCommandBuffer)
        state.lastCommandBuffer->waitUntilCompleted();
    if (sdl_)
        foundation::RunLoop::main().setEventPump(nullptr);
    // Views that outlive the window must not point at it. Their weak link to this window has already
    // expired, so removeFromSuperview would do nothing: detach them here, quietly, since no controller
    // should run appearance code while the window is being torn down.
    auto children = subviews_;
    subviews_.clear();
    for (auto& child : children) {
        child->superview_.reset();
        child->forgetWindow();
    }
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (root_ == vc)
        return;
    // isViewLoaded is checked first so that calling view() here cannot load a view only to remove
    // it.
    if (root_ && root_->isViewLoaded())
        root_->view()->removeFromSuperview();
    root_ = vc;
    if (!vc)
        return;
    auto view = vc->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // Index 0 keeps the root view behind every other subview; the flexible mask makes it follow
    // the window's size.
    insertSubview(view, 0);
    setNeedsRedraw();
}

void Window::makeKeyAndVisible() {
    visible_ = true;
    if (sdl_)
        foundation::RunLoop::main().setEventPump(
            std::shared_ptr<foundation::EventPump>(sdl_.get(), [](auto*) {}));
    startDisplayLink();
    setNeedsRedraw();
}

void Window::startDisplayLink() {
    auto& state = frameState(displayLink_);
    // A valid link already running is kept, so repeated calls never start a second one.
    if (state.link && state.link->isValid())
        return;
    // The callback holds a raw this; the destructor invalidates the link before the window goes.
    state.link = foundation::DisplayLink::make([this](foundation::DisplayLink&) {
        // Animations that are over end first, completions included, so this frame shows where they left
        // things rather than a frame from before their end.
        auto& animations = AnimationSystem::shared();
        animations.tick();
        if (needsRedraw_ || animations.hasRunningAnimations())
            renderFrame();
    });
    state.link->addToMainRunLoop();
}

void Window::sendTouches(const std::vector<TouchInput>& changes) {
    dispatcher_->dispatch(changes, foundation::toSeconds(foundation::RunLoop::main().now()));
}

bool Window::sendWheel(const WheelEvent& event) {
    // Returns whether a view took the event; a zero delta is never offered.
    if (isIgnoringInteractionEvents() || (event.delta.x == 0 && event.delta.y == 0))
        return false;
    // The views as the next frame shows them, as for a touch.
    layoutIfNeeded();
    // Walks from the hit view up through its superviews, converting the window location into each
    // view's coordinates; the first scrollWheel returning true ends the walk.
    for (auto view = hitTest(event.location, nullptr); view; view = view->superview()) {
        WheelEvent local = event;
        local.location = view->convertFrom(event.location, nullptr);
        if (view->scrollWheel(local))
            return true;
    }
    return false;
}

Compositor* Window::compositor() {
    // With no GPU device the compositor stays null, renderFrame returns without drawing, and the
    // next call tries again.
    if (!compositor_) {
        auto device = gpu::Device::systemDefault();
        if (device)
            compositor_ = Compositor::make(device);
    }
    return compositor_.get();
}

void Window::renderFrame() {
    layoutIfNeeded();
    Compositor* comp = compositor();
    if (!comp)
        return;
    auto& state = frameState(displayLink_);
    // One frame in flight: a slow device shows fewer frames instead of queueing them up.
    if (state.lastCommandBuffer)
        state.lastCommandBuffer->waitUntilCompleted();
    if (!state.layer) {
        state.layer = gpu::MetalLayer::make(comp->device());
        if (sdl_)
            state.layer->presentationSurface = sdl_->surface();
    }
    Rect b = bounds();
    // The drawable is sized in pixels: 390×844 points at scale 3 gives 1170×2532.
    state.layer->drawableSize = {static_cast<size_t>(std::lround(b.size.width * scale_)),
                                 static_cast<size_t>(std::lround(b.size.height * scale_)), 1};
    auto drawable = state.layer->nextDrawable();
    // With no drawable, needsRedraw_ stays set, so the next tick tries again.
    if (!drawable)
        return;
    // Cleared before encoding: whatever changes while the frame is encoded asks for the next one.
    needsRedraw_ = false;
    auto commandBuffer = comp->encodeFrame(*this, drawable->texture(), scale_, Color::black());
    if (!commandBuffer) {
        // A failed encode marks the window dirty again so a later frame retries.
        needsRedraw_ = true;
        return;
    }
    commandBuffer->present(drawable);
    commandBuffer->commit();
    state.lastFrame = drawable->texture();
    state.lastCommandBuffer = commandBuffer;
    ++framesRendered_;
    if (afterFrameForTesting)
        afterFrameForTesting();
}

void Window::waitUntilFrameCompleted() {
    auto& state = frameState(displayLink_);
    if (state.lastCommandBuffer)
        state.lastCommandBuffer->waitUntilCompleted();
}

std::shared_ptr<const graphics::Image> Window::snapshot() {
    auto& state = frameState(displayLink_);
    // A frame is rendered only when the last one is stale or missing, or animations are still
    // moving.
    if (needsRedraw_ || !state.lastFrame || AnimationSystem::shared().hasRunningAnimations())
        renderFrame();
    return presentedFrame();
}

std::shared_ptr<const graphics::Image> Window::presentedFrame() {
    auto& state = frameState(displayLink_);
    if (!state.lastFrame)
        return nullptr;
    if (state.lastCommandBuffer)
        state.lastCommandBuffer->waitUntilCompleted();
    auto& tex = *state.lastFrame;
    size_t w = tex.width(), h = tex.height();
    // Four bytes a pixel: a 2×2 texture fills 16 bytes, and each pixel's bytes 0 and 2 are
    // swapped.
    std::vector<std::uint8_t> pixels(w * h * 4);
    tex.getBytes(pixels.data(), w * 4, gpu::Region::make2D(0, 0, w, h), 0);
    for (size_t i = 0; i < w * h; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]); // BGRA -> RGBA
    return graphics::Image::adopt(static_cast<int>(w), static_cast<int>(h), std::move(pixels), scale_);
}

void Window::pumpEvents() {
    // A headless window has no host and no events to pump.
    if (sdl_)
        sdl_->pumpEvents();
}

} // namespace quorbel::ui
