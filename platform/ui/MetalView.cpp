/*
 * A GPU-rendered view: a display link on the main run loop calls draw, which asks the delegate to
 * encode a frame into a drawable taken from the layer. The layer presents textures to the private
 * Surface, which records the latest one as the displayed texture and schedules a redraw, and
 * drawContent composites that texture into the bounds. While auto-resize is on, the drawable size
 * follows the bounds times the content scale. With enableSetNeedsDisplay, the link runs only while
 * a draw is requested; otherwise it runs whenever the view is in a window and not paused.
 */
#include "platform/ui/MetalView.h"

#include <cmath>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

// Receives presented drawables in place of a window surface and hands them to the view for compositing.
class MetalView::Surface : public gpu::PresentationSurface {
public:
    explicit Surface(MetalView* view) : view_(view) {}
    void present(const std::shared_ptr<gpu::Texture>& texture) override {
        // The lock pairs with detach, so a presentation arriving on another thread never reaches a
        // view whose destructor has already detached the surface.
        std::lock_guard lock(mutex_);
        if (view_)
            view_->presented(texture);
    }
    void detach() {
        std::lock_guard lock(mutex_);
        view_ = nullptr;
    }

private:
    std::mutex mutex_;
    MetalView* view_;
};

MetalView::MetalView(Rect frame, std::shared_ptr<gpu::Device> device)
    : View(frame), contentScaleFactor_(Screen::main().nativeScale()) {
    surface_ = std::make_shared<Surface>(this);
    setDevice(std::move(device));
    updateDrawableSizeFromBounds();
}

MetalView::~MetalView() {
    // Detaching first stops late presentations, and invalidating the link stops the callback that
    // captures this.
    surface_->detach();
    if (link_)
        link_->invalidate();
}

void MetalView::setDevice(std::shared_ptr<gpu::Device> device) {
    device_ = std::move(device);
    // A new device gets a new layer, which is given the current drawable size and pixel format;
    // with no device there is no layer, and currentDrawable returns null.
    layer_ = device_ ? gpu::MetalLayer::make(device_) : nullptr;
    if (layer_) {
        layer_->presentationSurface = surface_;
        layer_->pixelFormat = colorPixelFormat;
        layer_->drawableSize = {static_cast<size_t>(drawableSize_.width),
                                static_cast<size_t>(drawableSize_.height), 1};
    }
}

void MetalView::setPreferredFramesPerSecond(int fps) {
    preferredFramesPerSecond_ = fps;
    if (link_)
        link_->setPreferredFramesPerSecond(std::min(fps, Screen::main().maximumFramesPerSecond()));
}

void MetalView::setPaused(bool paused) {
    paused_ = paused;
    updateDisplayLink();
}

void MetalView::setEnableSetNeedsDisplay(bool value) {
    enableSetNeedsDisplay_ = value;
    updateDisplayLink();
}

void MetalView::setNeedsDisplayOfContent() {
    drawRequested_ = true;
    updateDisplayLink();
}

void MetalView::setSampleCount(std::size_t count) {
    // Counts below 1 become 1, and the multisample texture is dropped so the next pass builds one
    // with the new count.
    sampleCount_ = std::max<std::size_t>(1, count);
    multisampleTexture_.reset();
}

void MetalView::setDrawableSize(Size size) {
    // Sizes are floored to whole pixels before the comparison, so 100.6×50.2 counts as equal to
    // 100×50 and the delegate is not told.
    size = {std::floor(size.width), std::floor(size.height)};
    if (size == drawableSize_)
        return;
    if (auto d = delegate())
        d->drawableSizeWillChange(*this, size);
    drawableSize_ = size;
    multisampleTexture_.reset();
    if (layer_)
        layer_->drawableSize = {static_cast<size_t>(size.width), static_cast<size_t>(size.height), 1};
}

void MetalView::setAutoResizeDrawable(bool value) {
    autoResizeDrawable_ = value;
    updateDrawableSizeFromBounds();
}

void MetalView::setContentScaleFactor(double scale) {
    contentScaleFactor_ = scale;
    updateDrawableSizeFromBounds();
}

void MetalView::setBounds(const Rect& bounds) {
    View::setBounds(bounds);
    updateDrawableSizeFromBounds();
}

void MetalView::updateDrawableSizeFromBounds() {
    if (!autoResizeDrawable_)
        return;
    Rect b = bounds();
    // For example, 320×200 bounds at scale 2 give a 640×400 drawable.
    setDrawableSize({b.size.width * contentScaleFactor_, b.size.height * contentScaleFactor_});
}

void MetalView::didMoveToWindow() {
    updateDisplayLink();
}

void MetalView::updateDisplayLink() {
    // With enableSetNeedsDisplay, a link exists only while a draw is pending; after each draw the
    // callback calls here again, and with drawRequested_ now false the link is dropped.
    bool wanted = window() && !paused_ && (!enableSetNeedsDisplay_ || drawRequested_);
    if (!wanted) {
        if (link_)
            link_->invalidate();
        link_.reset();
        return;
    }
    // An existing valid link is kept, so repeated requests never add a second callback.
    if (link_ && link_->isValid())
        return;
    link_ = foundation::DisplayLink::make([this](foundation::DisplayLink&) {
        if (enableSetNeedsDisplay_ && !drawRequested_)
            return;
        drawRequested_ = false;
        draw();
        if (enableSetNeedsDisplay_)
            updateDisplayLink();
    });
    // The rate is capped at the screen's maximum.
    link_->setPreferredFramesPerSecond(
        std::min(preferredFramesPerSecond_, Screen::main().maximumFramesPerSecond()));
    link_->addToMainRunLoop();
}

std::shared_ptr<gpu::Drawable> MetalView::currentDrawable() {
    // There is one drawable per draw: draw clears the cached drawable before and after calling the
    // delegate, so the first request in a frame fetches a new one and later requests reuse it.
    if (!currentDrawable_ && layer_) {
        layer_->pixelFormat = colorPixelFormat;
        currentDrawable_ = layer_->nextDrawable();
    }
    return currentDrawable_;
}

std::optional<gpu::RenderPassDescriptor> MetalView::currentRenderPassDescriptor() {
    auto drawable = currentDrawable();
    if (!drawable)
        return std::nullopt;
    gpu::RenderPassDescriptor pass;
    auto& color = pass.colorAttachments[0];
    color.loadAction = gpu::LoadAction::clear;
    color.clearColor = clearColor;
    // Without multisampling, the pass renders straight into the drawable's texture.
    if (sampleCount_ <= 1) {
        color.texture = drawable->texture();
        color.storeAction = gpu::StoreAction::store;
        return pass;
    }
    auto& target = drawable->texture();
    // The multisample texture is rebuilt when it is absent or when the drawable's size or the
    // sample count no longer match; the pass renders into it and resolves into the drawable.
    if (!multisampleTexture_ || multisampleTexture_->width() != target->width() ||
        multisampleTexture_->height() != target->height() ||
        multisampleTexture_->sampleCount() != sampleCount_) {
        gpu::TextureDescriptor desc;
        desc.textureType = gpu::TextureType::type2DMultisample;
        desc.pixelFormat = colorPixelFormat;
        desc.width = target->width();
        desc.height = target->height();
        desc.sampleCount = sampleCount_;
        desc.usage = gpu::TextureUsage::renderTarget;
        desc.storageMode = gpu::StorageMode::private_;
        multisampleTexture_ = device_->makeTexture(desc);
        // If the device cannot make the texture, no pass is returned.
        if (!multisampleTexture_)
            return std::nullopt;
    }
    color.texture = multisampleTexture_;
    color.resolveTexture = target;
    color.storeAction = gpu::StoreAction::multisampleResolve;
    return pass;
}

std::shared_ptr<gpu::Texture> MetalView::displayedTexture() const {
    std::lock_guard lock(displayedMutex_);
    return displayed_;
}

void MetalView::presented(const std::shared_ptr<gpu::Texture>& texture) {
    {
        std::lock_guard lock(displayedMutex_);
        // The displayed texture is guarded because present may run off the main thread while
        // drawContent reads it.
        displayed_ = texture;
    }
    // Presentation may be reported off the main thread; the window redraws on its next refresh.
    foundation::RunLoop::main().enqueue([weak = weak_from_this()] {
        // The weak reference lets queued work skip a view destroyed before it runs.
        if (auto v = weak.lock())
            v->setNeedsDisplay();
    });
}

void MetalView::draw() {
    auto d = delegate();
    if (!d)
        return;
    currentDrawable_.reset();
    d->draw(*this);
    currentDrawable_.reset();
}

void MetalView::drawContent(Canvas& canvas) const {
    // Before the first presentation there is no texture, so nothing is drawn.
    if (auto texture = displayedTexture())
        canvas.drawTexture(texture, presentationBounds());
}

} // namespace quorbel::ui
