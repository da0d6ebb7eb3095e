#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/gpu/RenderPass.h"
#include "platform/gpu/Types.h"
#include "platform/ui/View.h"

namespace quorbel::foundation {
class DisplayLink;
}
namespace quorbel::gpu {
class Device;
class Drawable;
class MetalLayer;
class Texture;
} // namespace quorbel::gpu

namespace quorbel::ui {

class MetalView;

class MetalViewDelegate {
public:
    virtual ~MetalViewDelegate() = default;
    // The drawable is about to take a new size (pixels).
    virtual void drawableSizeWillChange(MetalView& view, Size size) = 0;
    // Render a frame into view.currentDrawable() and present it.
    virtual void draw(MetalView& view) = 0;
};

// A view whose content is a GPU texture its delegate renders: once per display refresh (or on request),
// into a drawable of drawableSize pixels. The compositor shows the last presented drawable like an image.
class MetalView : public View {
public:
    MetalView(Rect frame, std::shared_ptr<gpu::Device> device);
    ~MetalView() override;

    std::shared_ptr<gpu::Device> device() const { return device_; }
    void setDevice(std::shared_ptr<gpu::Device> device);
    std::shared_ptr<MetalViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MetalViewDelegate>& delegate) { delegate_ = delegate; }

    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int fps);
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // Draws only when asked (setNeedsDisplay) instead of every refresh.
    bool enableSetNeedsDisplay() const { return enableSetNeedsDisplay_; }
    void setEnableSetNeedsDisplay(bool value);
    void setNeedsDisplayOfContent();

    gpu::PixelFormat colorPixelFormat = gpu::PixelFormat::bgra8Unorm;
    gpu::ClearColor clearColor{0, 0, 0, 1};
    bool framebufferOnly = true;
    std::size_t sampleCount() const { return sampleCount_; }
    void setSampleCount(std::size_t count);

    // Pixels. Follows bounds x contentScaleFactor while autoResizeDrawable is true.
    Size drawableSize() const { return drawableSize_; }
    void setDrawableSize(Size size);
    bool autoResizeDrawable() const { return autoResizeDrawable_; }
    void setAutoResizeDrawable(bool value);
    double contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(double scale);

    // This frame's drawable; nil when the size is empty or there is no device. A new one each frame.
    std::shared_ptr<gpu::Drawable> currentDrawable();
    // Clears to clearColor into the drawable (one sample) or into a multisample texture resolved into it.
    std::optional<gpu::RenderPassDescriptor> currentRenderPassDescriptor();
    // The frame the compositor shows: the last drawable presented.
    std::shared_ptr<gpu::Texture> displayedTexture() const;

    // Calls the delegate's draw now (the display link calls it every frame).
    void draw();

    void setBounds(const Rect& bounds) override;
    void didMoveToWindow() override;

protected:
    void drawContent(Canvas& canvas) const override;

private:
    class Surface;
    void updateDrawableSizeFromBounds();
    void updateDisplayLink();
    void presented(const std::shared_ptr<gpu::Texture>& texture);

    std::shared_ptr<gpu::Device> device_;
    std::weak_ptr<MetalViewDelegate> delegate_;
    int preferredFramesPerSecond_ = 60;
    bool paused_ = false;
    bool enableSetNeedsDisplay_ = false;
    bool drawRequested_ = false;
    std::size_t sampleCount_ = 1;
    Size drawableSize_;
    bool autoResizeDrawable_ = true;
    double contentScaleFactor_;
    std::shared_ptr<gpu::MetalLayer> layer_;
    std::shared_ptr<Surface> surface_;
    std::shared_ptr<gpu::Drawable> currentDrawable_;
    std::shared_ptr<gpu::Texture> multisampleTexture_;
    std::shared_ptr<foundation::DisplayLink> link_;
    mutable std::mutex displayedMutex_;
    std::shared_ptr<gpu::Texture> displayed_;
};

} // namespace quorbel::ui
