/*
 * Runs a canvas. make builds it and wires the Metal view delegate and the gestures. drawFrame runs
 * once per refresh: it waits for a frame slot, updates both subtrees, and draws either the root
 * and then the background behind it, or a kept backdrop first and then the root, before
 * committing. The completion handler frees the slot and posts did-render to the main queue. The
 * viewport follows the drawable unless a preferred size is set, and propagateViewport pushes it to
 * both roots.
 */
#include "QVMetalCanvas/KRCanvas.h"

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/ui/MetalView.h"
#include "platform/ui/View.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace gpu = quorbel::gpu;
namespace ui = quorbel::ui;

std::shared_ptr<KRCanvas> KRCanvas::make(KRContext* context, const std::shared_ptr<ui::View>& view,
                                         std::optional<ui::Size> preferredSize) {
    // Plain new is needed because the constructor is protected and make_shared cannot reach it.
    auto canvas = std::shared_ptr<KRCanvas>(new KRCanvas(context, view, preferredSize));
    // The Metal view and the recognisers hold the canvas weakly, which needs the canvas's own reference.
    canvas->metalView->setDelegate(std::shared_ptr<ui::MetalViewDelegate>(canvas, canvas.get()));
    // setupGestures calls shared_from_this, so it can only run here, once the canvas is owned by a
    // shared_ptr, and not from the constructor.
    canvas->setupGestures();
    return canvas;
}

KRCanvas::KRCanvas(KRContext* context, const std::shared_ptr<ui::View>& view,
                   std::optional<ui::Size> preferredSize)
    : context(context), containerView(view), backdrop_(context) {
    const auto& options = *context->options;
    // The 10x10 frame is only a starting size; the constraints below size the view to the
    // container.
    metalView = std::make_shared<ui::MetalView>(ui::Rect{0, 0, 10, 10}, context->device);
    metalView->setPreferredFramesPerSecond(options.preferredFPS);
    metalView->colorPixelFormat = options.colorPixelFormat;
    // Lets the drawable texture be used beyond rendering, as lastFramebuffer keeps it after the
    // frame.
    metalView->framebufferOnly = false;
    metalView->setSampleCount(static_cast<size_t>(options.sampleCount));
    metalView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The layers composite over nothing; the background then goes under them (addBackgroundNode).
    metalView->clearColor = {0, 0, 0, 0};

    if (view) {
        view->addSubview(metalView);
        const ui::LayoutViews views{{"v", metalView.get()}};
        // Pins the view to all four edges of the container, first vertically and then
        // horizontally.
        for (const char* format : {"V:|[v]|", "H:|[v]|"}) {
            ui::LayoutConstraint::activate(
                ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, {}, views));
        }
    }

    node = std::make_shared<RenderNode>(context);
    captureLastFramebuffer = options.captureFramebuffer;
    // A preferred size fixes the viewport now, and later drawable size reports leave it alone.
    // Only the root exists at this point; the background root takes the current viewport when it
    // is made.
    if (preferredSize) {
        prefferedSize_ = preferredSize;
        viewportPixelSize_ = float2FromCG(preferredSize->width, preferredSize->height);
        node->viewportPixelSize = viewportPixelSize_;
        node->updateViewport();
    }
}

void KRCanvas::setPrefferedSize(std::optional<ui::Size> size) {
    prefferedSize_ = size;
    if (size) {
        viewportPixelSize_ = float2FromCG(size->width, size->height);
        propagateViewport();
    }
}

float KRCanvas::viewportScale() const {
    // Example: a viewport 2048 wide over a 1024-pixel drawable gives 2.
    return viewportPixelSize_.x / static_cast<float>(drawableSize.width);
}

void KRCanvas::setIsPaused(bool paused) {
    isPaused_ = paused;
    metalView->setPaused(paused);
}

void KRCanvas::propagateViewport() {
    node->viewportPixelSize = viewportPixelSize_;
    node->updateViewport();
    // The background root may not exist yet; it picks up viewportPixelSize_ when addBackgroundNode
    // creates it.
    if (backgroundNode) {
        backgroundNode->viewportPixelSize = viewportPixelSize_;
        backgroundNode->updateViewport();
    }
}

void KRCanvas::addNode(const std::shared_ptr<RenderNode>& child) {
    node->addChild(child);
}

void KRCanvas::addBackgroundNode(const std::shared_ptr<RenderNode>& child) {
    // The background root is created lazily, on the first call, with the current viewport so that
    // it matches the root.
    if (!backgroundNode) {
        backgroundNode = std::make_shared<RenderNode>(context);
        backgroundNode->viewportPixelSize = viewportPixelSize_;
        backgroundNode->updateViewport();
    }
    // Only quads already in the child's subtree are marked; quads added to it later are not.
    markDrawsBehind(child.get());
    backgroundNode->addChild(child);
}

void KRCanvas::markDrawsBehind(RenderNode* subtree) {
    if (!subtree) {
        return;
    }
    if (auto* quad = dynamic_cast<RenderQuad*>(subtree)) {
        quad->drawsBehind = true;
    }
    for (const auto& child : subtree->children()) {
        markDrawsBehind(child.get());
    }
}

bool KRCanvas::compositesNormally(const RenderNode& subtree) {
    if (const auto* quad = dynamic_cast<const RenderQuad*>(&subtree)) {
        // The mode checked is the last uploaded one, so a mode change counts only after an update;
        // drawFrame runs the update before calling this check.
        if (quad->drawsBehind ||
            quad->uploadedFragmentBlending().blendingMode != rawValue(KRBlendingMode::normal)) {
            return false;
        }
    }
    for (const auto& child : subtree.children()) {
        if (!compositesNormally(*child)) {
            return false;
        }
    }
    return true;
}

void KRCanvas::removeNode(const RenderNode* child) {
    node->removeChild(child);
}

void KRCanvas::moveNode(const RenderNode* child, long index) {
    node->moveChild(child, index);
}

std::shared_ptr<RenderNode> KRCanvas::nodeAtIndex(long index) const {
    const auto& children = node->children();
    // Out-of-range indices, negative ones included, give null.
    if (index < 0 || index >= static_cast<long>(children.size())) {
        return nullptr;
    }
    return children[static_cast<size_t>(index)];
}

void KRCanvas::draw(ui::MetalView&) {
    drawFrame();
}

void KRCanvas::drawableSizeWillChange(ui::MetalView&, ui::Size size) {
    drawableSizeChanged(size);
}

void KRCanvas::drawableSizeChanged(ui::Size size) {
    drawableSize = size;
    // drawableSize is always updated, since viewportScale divides by it, but the viewport moves
    // only when no preferred size is set.
    if (!prefferedSize_) {
        viewportPixelSize_ = float2FromCG(size.width, size.height);
        propagateViewport();
    }
}

void KRCanvas::drawFrame() {
    auto buffers = context->buffers;
    // Blocks while every slot is in flight. Each path below gives the slot back, either on abandon
    // or in the completion handler.
    buffers->frameBoundarySemaphore->wait();

    // will-render comes before the update pass, so the delegate's changes show in this frame.
    if (auto d = delegate.lock()) {
        d->canvasWillRender(*this);
    }
    if (backgroundNode) {
        backgroundNode->update();
    }
    node->update();

    auto drawable = metalView->currentDrawable();
    // Without a drawable there is no pass, and every later step falls through to the abandon path.
    auto pass = drawable ? metalView->currentRenderPassDescriptor() : std::nullopt;
    // With every layer in the normal mode a kept copy of the background goes down first, over every pixel.
    const bool keepsBackground = pass && backgroundNode && backgroundNode->isVisible &&
                                 compositesNormally(*node) &&
                                 backdrop_.prepare(*backgroundNode, *pass->colorAttachments[0].texture);
    if (keepsBackground) {
        // The backdrop covers every pixel, so the old contents need neither loading nor clearing.
        pass->colorAttachments[0].loadAction = gpu::LoadAction::dontCare;
    }
    auto commandBuffer = pass ? context->makeCommandBuffer() : nullptr;
    auto encoder = commandBuffer ? commandBuffer->makeRenderCommandEncoder(*pass) : nullptr;
    if (!encoder) {
        // Abandoned: no did-render pass and no did-render call for this frame.
        buffers->frameBoundarySemaphore->signal();
        return;
    }

    if (captureLastFramebuffer) {
        lastFramebuffer = drawable->texture();
    }
    encoder->setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
    // Set only once an encoder exists, so an abandoned frame keeps the previous value.
    drewKeptBackground_ = keepsBackground;
    if (keepsBackground) {
        backdrop_.put(*encoder);
    }
    node->render(*encoder);
    if (backgroundNode && backgroundNode->isVisible && !drewKeptBackground_) {
        // Each background child goes under everything drawn before it, so the top-most one comes first.
        const auto& children = backgroundNode->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            (*child)->render(*encoder);
        }
    }
    encoder->endEncoding();
    commandBuffer->present(drawable);

    // Only weak references go into the handler, so a pending frame keeps neither the buffers nor
    // the canvas alive.
    std::weak_ptr<TrippleBuffer> weakBuffers = buffers;
    std::weak_ptr<KRCanvas> weakCanvas = std::static_pointer_cast<KRCanvas>(shared_from_this());
    commandBuffer->addCompletedHandler(
        [weakBuffers, weakCanvas](gpu::CommandBuffer&) { frameCompleted(weakBuffers, weakCanvas); });
    commandBuffer->commit();

    // didRender runs right after commit, not on GPU completion.
    if (backgroundNode) {
        backgroundNode->didRender();
    }
    node->didRender();
}

void KRCanvas::frameCompleted(const std::weak_ptr<TrippleBuffer>& buffers,
                              const std::weak_ptr<KRCanvas>& canvas) {
    // Runs on the GPU completion thread: only the signal happens here, the delegate hears of it on main.
    if (auto gate = buffers.lock()) {
        gate->frameBoundarySemaphore->signal();
    }
    // If the canvas is gone by the time the block runs, the notice is dropped.
    quorbel::foundation::DispatchQueue::main()->async([canvas] {
        auto strong = canvas.lock();
        if (!strong) {
            return;
        }
        if (auto d = strong->delegate.lock()) {
            d->canvasDidRender(*strong);
        }
    });
}

float3 convertPointToNode(const RenderNode* target, float3 point) {
    if (!target) {
        return point;
    }
    // Example: for a node translated by (10, 20), the point (15, 25, 1) becomes (5, 5, 1).
    return float3x3Inverse(target->anchoredTransform()) * point;
}

float3 KRCanvas::convertPoint(const RenderNode* target, float3 point) const {
    return convertPointToNode(target, point);
}

std::vector<std::shared_ptr<RenderQuad>> KRCanvas::hitTest(float3 point) const {
    std::vector<std::shared_ptr<RenderQuad>> hits;
    // Only direct children are tested, in children() order. Deeper quads and children that are not
    // quads are skipped.
    for (const auto& child : node->children()) {
        auto quad = std::dynamic_pointer_cast<RenderQuad>(child);
        if (quad && quad->contains(point)) {
            hits.push_back(quad);
        }
    }
    return hits;
}
