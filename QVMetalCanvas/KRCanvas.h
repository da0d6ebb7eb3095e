#pragma once

#include "QVMetalCanvas/CanvasBackdrop.h"
#include "QVMetalCanvas/KRCanvasDelegates.h"
#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KRObject.h"
#include "QVMetalCanvas/RenderNode.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MetalView.h"

#include <memory>
#include <optional>
#include <vector>

namespace quorbel::gpu {
class Texture;
}

class KRContext;
class RenderQuad;
class TrippleBuffer;

// Puts a node tree on screen: a Metal view filling the container draws the root subtree over a transparent
// target and then the background subtree behind it every refresh (so blending modes act on the layers
// below, never on the background), with at most three frames in flight, and tells its delegate before and
// after each frame. While every layer composites with the normal mode, which gives the same picture over
// the background as behind it, a kept copy of the background goes down first instead (CanvasBackdrop).
// Touches over the container's superview reach the gesture delegate in viewport pixels.
class KRCanvas : public KRObject,
                 public quorbel::ui::MetalViewDelegate,
                 public quorbel::ui::GestureRecognizerDelegate {
public:
    static std::shared_ptr<KRCanvas> make(KRContext* context, const std::shared_ptr<quorbel::ui::View>& view,
                                          std::optional<quorbel::ui::Size> preferredSize = std::nullopt);

    KRContext* context;
    std::weak_ptr<quorbel::ui::View> containerView;
    std::shared_ptr<quorbel::ui::MetalView> metalView;
    std::shared_ptr<RenderNode> backgroundNode;
    std::shared_ptr<RenderNode> node;
    bool captureLastFramebuffer = true;
    std::shared_ptr<quorbel::gpu::Texture> lastFramebuffer;
    std::weak_ptr<KRCanvasGestureDelegate> gestureDelegate;
    std::weak_ptr<KRCanvasDelegate> delegate;
    quorbel::ui::Size drawableSize{0, 0};
    std::weak_ptr<quorbel::ui::PanGestureRecognizer> panGesture;

    const std::optional<quorbel::ui::Size>& prefferedSize() const { return prefferedSize_; }
    // A size becomes the viewport size and reaches every node; nothing only forgets the preferred size.
    void setPrefferedSize(std::optional<quorbel::ui::Size> size);
    float2 viewportPixelSize() const { return viewportPixelSize_; }
    // Viewport pixels per drawable pixel along x (the same ratio serves y).
    float viewportScale() const;
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool paused);

    void addNode(const std::shared_ptr<RenderNode>& child);
    // The child's quads draw behind what the root subtree left in the target; later children cover earlier
    // ones, as in any subtree (a child's own children are expected to be absent).
    void addBackgroundNode(const std::shared_ptr<RenderNode>& child);
    void removeNode(const RenderNode* child);
    void moveNode(const RenderNode* child, long index);
    std::shared_ptr<RenderNode> nodeAtIndex(long index) const;

    // The view's per-refresh call: one frame.
    void drawFrame();
    // Whether the last frame put down a kept copy of the background before the layers, instead of drawing
    // the background behind them.
    bool drewKeptBackground() const { return drewKeptBackground_; }
    // The view's size report.
    void drawableSizeChanged(quorbel::ui::Size size);

    // Touches.
    void setupGestures();
    void cancelPanGesture();
    void onTap(quorbel::ui::GestureRecognizer& recognizer);
    void onPan(quorbel::ui::GestureRecognizer& recognizer);
    void onPinch(quorbel::ui::GestureRecognizer& recognizer);
    void onRotate(quorbel::ui::GestureRecognizer& recognizer);
    bool shouldRecognizeSimultaneouslyWith(quorbel::ui::GestureRecognizer& recognizer,
                                           quorbel::ui::GestureRecognizer& other) override;
    // The root's direct children that are quads and contain the point, bottom-most first.
    std::vector<std::shared_ptr<RenderQuad>> hitTest(float3 point) const;
    float3 convertPoint(const RenderNode* target, float3 point) const;

    // Whether every quad of the subtree composites with the normal mode (as last updated) and none draws
    // behind: then drawing it straight over an opaque background gives the picture drawn over nothing with
    // the background put behind, so the background may go first.
    static bool compositesNormally(const RenderNode& subtree);

    // The Metal view's calls.
    void draw(quorbel::ui::MetalView& view) override;
    void drawableSizeWillChange(quorbel::ui::MetalView& view, quorbel::ui::Size size) override;

protected:
    KRCanvas(KRContext* context, const std::shared_ptr<quorbel::ui::View>& view,
             std::optional<quorbel::ui::Size> preferredSize);

private:
    void propagateViewport();
    static void markDrawsBehind(RenderNode* subtree);
    float3 viewportPoint(quorbel::ui::Point location) const;
    static void frameCompleted(const std::weak_ptr<TrippleBuffer>& buffers,
                               const std::weak_ptr<KRCanvas>& canvas);

    std::optional<quorbel::ui::Size> prefferedSize_;
    float2 viewportPixelSize_{0, 0};
    bool isPaused_ = false;
    CanvasBackdrop backdrop_;
    bool drewKeptBackground_ = false;
};

// The point in the node's own coordinate space (inverse of its world matrix); unchanged without a node.
float3 convertPointToNode(const RenderNode* node, float3 point);
