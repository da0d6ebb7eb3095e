/*
 * Renders a tinted Gaussian blur of the window content behind this view. drawContent hashes the
 * views drawn before this one, together with this view's rect in the window. When that signature
 * differs from the stored one, or no backdrop is valid, captureBackdrop renders the window into an
 * offscreen texture with this view and what follows it hidden. It then blurs the area around the
 * view on the GPU, or on the CPU when no GPU blur could be made. Otherwise the cached result is
 * drawn again, and a failed capture leaves only the tint over the bounds.
 */
#include "platform/ui/containers/VisualEffectView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/GaussianBlur.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MetalView.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/GpuGaussianBlur.h"
#include "platform/ui/controls/OwnedSubviews.h"

namespace quorbel::ui {

Color BlurEffect::tint() const {
    switch (style) {
    case BlurEffectStyle::extraLight:
        return Color::white(0.97, 0.6);
    case BlurEffectStyle::light:
        return Color::white(1, 0.3);
    case BlurEffectStyle::dark:
        return Color::white(0.11, 0.73);
    case BlurEffectStyle::regular:
        return Color::white(0.97, 0.4);
    case BlurEffectStyle::prominent:
        return Color::white(0.92, 0.55);
    }
    return Color::clear();
}

// The last blurred backdrop and what it was made from.
struct VisualEffectView::Backdrop {
    // Made on the first capture from the window compositor's device, and used only for offscreen
    // backdrop renders.
    std::unique_ptr<Compositor> compositor;
    // Null when GpuGaussianBlur::make returns nothing. gpuBlurChecked limits that attempt to one,
    // so a null blur after it means CPU blurring from then on.
    std::unique_ptr<GpuGaussianBlur> blur;
    bool gpuBlurChecked = false;
    // The offscreen render of the window at capture scale, reused until the window's pixel size
    // changes.
    std::shared_ptr<gpu::Texture> scene;
    // After a capture at most one of gpuResult and cpuResult is set, and drawContent prefers
    // gpuResult.
    std::shared_ptr<gpu::Texture> gpuResult;
    std::shared_ptr<const graphics::Image> cpuResult;
    // The blurred pixel region converted back to window points; the result is drawn there.
    Rect rectInWindow;
    // The value of signatureBehind() taken right after the last capture.
    std::uint64_t signature = 0;
    // False until a capture succeeds, and false again after setEffect.
    bool valid = false;
};

namespace {

// Folds the hash of v into h, adding shifted copies of h so that the result depends on the order
// of the mixed values.
void mix(std::uint64_t& h, double v) {
    h ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

void mixPointer(std::uint64_t& h, const void* p) {
    h ^= std::hash<const void*>()(p) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

// Adds `view` and its subtree to the signature, stopping at `stop`; true once `stop` was reached.
bool signSubtree(const View& view, const View* stop, std::uint64_t& h, bool& live) {
    // Reaching this view ends the walk, so the view itself and everything drawn after it stay out
    // of the signature.
    if (&view == stop)
        return true;
    // The view's address counts, so replacing a view with an identical-looking one still changes
    // the signature.
    mixPointer(h, &view);
    mix(h, view.isHidden());
    // Presentation values are used, so a frame in mid-animation differs from the one before it.
    Point c = view.presentationCenter();
    Rect b = view.presentationBounds();
    AffineTransform t = view.presentationTransform();
    for (double v :
         {c.x, c.y, b.origin.x, b.origin.y, b.size.width, b.size.height, t.a, t.b, t.c, t.d, t.tx, t.ty,
          view.presentationAlpha(), view.presentationCornerRadius(), view.presentationBorderWidth()})
        mix(h, v);
    if (auto bg = view.presentationBackgroundColor()) {
        for (double v : {bg->r, bg->g, bg->b, bg->a})
            mix(h, v);
    }
    // Label text and color, and an ImageView's image object, catch content changes that geometry
    // alone would miss.
    if (auto* label = dynamic_cast<const Label*>(&view)) {
        mix(h, static_cast<double>(std::hash<std::string>()(label->text())));
        Color tc = label->textColor();
        for (double v : {tc.r, tc.g, tc.b, tc.a})
            mix(h, v);
    }
    if (auto* image = dynamic_cast<const ImageView*>(&view))
        mixPointer(h, image->image().get());
    // A visible, unpaused Metal view redraws on its own, so the caller is told that the content is
    // live.
    if (auto* metal = dynamic_cast<const MetalView*>(&view); metal && !metal->isPaused() && !view.isHidden())
        live = true;
    // The walk is depth-first in subview order, and it returns as soon as stop is found inside a
    // subtree, so later siblings are not signed.
    for (const auto& sub : view.subviews()) {
        if (signSubtree(*sub, stop, h, live))
            return true;
    }
    return false;
}

} // namespace

// No background plus clipping means only the backdrop and the content view show, within the
// bounds. The autoresizing mask makes contentView_ follow the view's size.
VisualEffectView::VisualEffectView(std::optional<BlurEffect> effect)
    : effect_(effect), contentView_(std::make_shared<View>()), backdrop_(std::make_shared<Backdrop>()) {
    setBackgroundColor(std::nullopt);
    setClipsToBounds(true);
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
}

// Goes through attachSubviewsOnce on every call, from const callers too, hence the const_cast.
std::shared_ptr<View> VisualEffectView::contentView() const {
    attachSubviewsOnce(const_cast<VisualEffectView&>(*this), {contentView_});
    return contentView_;
}

// Drops the cached backdrop, so the next draw captures and blurs again with the new style.
void VisualEffectView::setEffect(std::optional<BlurEffect> effect) {
    effect_ = effect;
    backdrop_->valid = false;
    setNeedsDisplay();
}

void VisualEffectView::layoutSubviews() {
    View::layoutSubviews();
    contentView()->setFrame(bounds());
}

// False until a capture has tried to make a GPU blur and got one.
bool VisualEffectView::usesGpuBlur() const {
    return backdrop_->blur != nullptr;
}

// The rect in window coordinates is mixed in, so moving this view alone also forces a new capture.
// Without a window, only the rect counts.
std::uint64_t VisualEffectView::signatureBehind() const {
    Window* w = window();
    std::uint64_t h = 0;
    bool live = false;
    if (w)
        signSubtree(*w, this, h, live);
    Rect r = convert(bounds(), static_cast<const View*>(nullptr));
    for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height})
        mix(h, v);
    // A running Metal view or animation changes what is behind every frame.
    if (live || AnimationSystem::shared().hasRunningAnimations())
        mix(h, static_cast<double>(backdrop_->signature + 1));
    return h;
}

// Returns whether a blurred result now exists, and drawContent stores that as bd.valid. It fails
// with no window compositor, no offscreen compositor, no texture, no command buffer or an empty
// region.
bool VisualEffectView::captureBackdrop() const {
    Window* w = window();
    Backdrop& bd = *backdrop_;
    Compositor* windowCompositor = w ? w->compositor() : nullptr;
    if (!windowCompositor)
        return false;
    auto device = windowCompositor->device();
    if (!bd.compositor)
        bd.compositor = Compositor::make(device);
    if (!bd.gpuBlurChecked) {
        bd.blur = GpuGaussianBlur::make(device);
        bd.gpuBlurChecked = true;
    }
    if (!bd.compositor)
        return false;

    // Everything drawn after this view (itself, its subtree, later siblings of it and of its ancestors)
    // is hidden while the backdrop renders.
    std::vector<View*> hidden;
    // Climbs from this view to the window. At each level it collects the visible entries of the
    // parent's subviews from the current view onward, so that only views it hid are shown again
    // afterwards.
    for (const View* v = this; v && v != w; v = v->superview().get()) {
        auto parent = v->superview();
        if (!parent)
            break;
        bool after = false;
        for (const auto& sibling : parent->subviews()) {
            if (sibling.get() == v)
                after = true;
            if (after && !sibling->isHidden())
                hidden.push_back(sibling.get());
        }
    }
    // Renders at no more than one pixel per point. A 400x300-point window at scale 2 gives a
    // 400x300-pixel scene.
    double scale = std::min(w->scale(), 1.0);
    Rect wb = w->bounds();
    // At least one pixel per side, so a zero-sized window still yields a valid texture size.
    int width = std::max(1, static_cast<int>(std::lround(wb.size.width * scale)));
    int height = std::max(1, static_cast<int>(std::lround(wb.size.height * scale)));
    if (!bd.scene || bd.scene->width() != static_cast<size_t>(width) ||
        bd.scene->height() != static_cast<size_t>(height)) {
        auto desc = gpu::TextureDescriptor::texture2DDescriptor(
            gpu::PixelFormat::bgra8Unorm, static_cast<size_t>(width), static_cast<size_t>(height), false);
        desc.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        bd.scene = device->makeTexture(desc);
        if (!bd.scene)
            return false;
    }
    // Views are hidden only while the frame is encoded, and they are shown again before the
    // command buffer is even checked.
    for (View* v : hidden)
        v->setHidden(true);
    auto commandBuffer = bd.compositor->encodeFrame(*w, bd.scene, scale, Color::black());
    for (View* v : hidden)
        v->setHidden(false);
    if (!commandBuffer)
        return false;

    // Radius 10 at scale 1 gives sigma 10 pixels and a reach of 30 points. That margin lets pixels
    // near the view's edges blur with content just outside it.
    double sigma = effect_->radius() * scale;
    double reach = std::ceil(3 * effect_->radius());
    Rect mine = convert(bounds(), static_cast<const View*>(nullptr));
    // A view at (100, 100, 200, 50) in a 400x300 window gives the region (70, 70, 260, 110). At
    // scale 1 that becomes px x = 70, y = 70, width min(330, 260) = 260, height min(230, 110) =
    // 110.
    Rect region = mine.insetBy(-reach, -reach).intersection(wb);
    PixelRect px{static_cast<int>(std::floor(region.minX() * scale)),
                 static_cast<int>(std::floor(region.minY() * scale)), 0, 0};
    px.width = std::min(width - px.x, static_cast<int>(std::ceil(region.maxX() * scale)) - px.x);
    px.height = std::min(height - px.y, static_cast<int>(std::ceil(region.maxY() * scale)) - px.y);
    if (px.width <= 0 || px.height <= 0)
        return false;
    bd.rectInWindow = {px.x / scale, px.y / scale, px.width / scale, px.height / scale};
    bd.gpuResult.reset();
    bd.cpuResult.reset();
    // The blur is encoded into the same command buffer as the scene render, and the wait makes the
    // texture ready before drawContent draws it.
    if (bd.blur) {
        bd.gpuResult = bd.blur->encode(*commandBuffer, bd.scene, px, sigma, effect_->tint());
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    } else {
        // The wait must finish before getBytes, or the scene would be read before it is rendered.
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(px.width) * px.height * 4);
        bd.scene->getBytes(pixels.data(), static_cast<size_t>(px.width) * 4,
                           gpu::Region::make2D(static_cast<size_t>(px.x), static_cast<size_t>(px.y),
                                               static_cast<size_t>(px.width), static_cast<size_t>(px.height)),
                           0);
        Color t = effect_->tint();
        // Swaps blue and red in each BGRA pixel before the bytes become a graphics::Image.
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            std::swap(pixels[i], pixels[i + 2]);
        auto scene = graphics::Image::adopt(px.width, px.height, std::move(pixels));
        auto blurred = graphics::gaussianBlurredInPlace(*scene, sigma);
        std::vector<std::uint8_t> out(blurred->pixels().begin(), blurred->pixels().end());
        // Source-over with a premultiplied tint. For dark, a channel of 200 becomes 200 * 0.27 +
        // 20.48 = 74, and alpha becomes 255.
        double tint[4] = {t.r * t.a * 255, t.g * t.a * 255, t.b * t.a * 255, t.a * 255};
        for (std::size_t i = 0; i < out.size(); i += 4) {
            for (int c = 0; c < 4; ++c)
                out[i + c] = static_cast<std::uint8_t>(
                    std::lround(std::clamp(out[i + c] * (1 - t.a) + tint[c], 0.0, 255.0)));
        }
        // Scale is passed, so the image measures in points like rectInWindow.
        bd.cpuResult = graphics::Image::adopt(px.width, px.height, std::move(out), scale);
    }
    ++backdropRenders_;
    return bd.gpuResult || bd.cpuResult;
}

// Does nothing without an effect or a window. captureBackdrop dereferences effect_, so this check
// must come before it.
void VisualEffectView::drawContent(Canvas& canvas) const {
    Backdrop& bd = *backdrop_;
    if (!effect_ || !window())
        return;
    std::uint64_t signature = signatureBehind();
    if (!bd.valid || signature != bd.signature) {
        bd.valid = captureBackdrop();
        // Rendering the backdrop hid and showed views; the next signature starts from here.
        bd.signature = signatureBehind();
    }
    // A failed capture still shows the tint, so the view is never fully transparent.
    if (!bd.valid) {
        canvas.fillRoundedRect(bounds(), 0, effect_->tint());
        return;
    }
    // rectInWindow may extend past the bounds by the reach, and the clipping set in the
    // constructor trims it.
    Rect rect = convertFrom(bd.rectInWindow, static_cast<const View*>(nullptr));
    if (bd.gpuResult)
        canvas.drawTexture(bd.gpuResult, rect);
    else
        canvas.drawImage(bd.cpuResult, rect);
}

} // namespace quorbel::ui
