/*
 * Keeps the render tree. Each node stores its parent's world matrix, recomputes its own anchored
 * matrix, and pushes it down the subtree. The viewport flows down the same way. The update, render
 * and didRender walks each call the node's delegate hook first and then visit the children in list
 * order. Adding a child hands it the viewport, optionally the matrix, and a weak link back to this
 * node.
 */
#include "QVMetalCanvas/RenderNode.h"

#include <algorithm>

RenderNode::RenderNode(KRContext* context) : context(context) {}

void RenderNode::setTransform(const float3x3& transform) {
    transform_ = transform;
    updateTransforms();
}

void RenderNode::setTransformAnchor(std::optional<float2> anchor) {
    transformAnchor_ = anchor;
    updateTransforms();
}

void RenderNode::updateTransforms() {
    // With no anchor the two translations cancel, leaving world = transform * parentTransform.
    const float2 a = transformAnchor_.value_or(float2{0, 0});
    // Example: anchor (2,3) gives T(2,3) * transform * T(-2,-3) * parent, so transform turns or
    // scales about (2,3).
    anchoredTransform_ =
        float3x3Translation(a.x, a.y) * transform_ * float3x3Translation(-a.x, -a.y) * parentTransform_;
    // Every descendant is recomputed, so the cost grows with the subtree's size.
    for (const auto& child : children_) {
        child->parentTransform_ = anchoredTransform_;
        child->updateTransforms();
    }
}

void RenderNode::updateViewport() {
    for (const auto& child : children_) {
        child->inheritViewport(viewportPixelSize);
    }
}

void RenderNode::inheritViewport(float2 parentViewport) {
    viewportPixelSize = parentViewport;
    updateViewport();
}

void RenderNode::update() {
    // An expired delegate skips only the hook; the children are still walked.
    if (auto delegate = renderDelegate.lock()) {
        delegate->renderNodeUpdate(*this);
    }
    for (const auto& child : children_) {
        child->update();
    }
}

void RenderNode::render(quorbel::gpu::RenderCommandEncoder& encoder) {
    // Hides the whole subtree from render only; update and didRender still walk it.
    if (!isVisible) {
        return;
    }
    if (auto delegate = renderDelegate.lock()) {
        delegate->renderNodeRender(*this);
    }
    for (const auto& child : children_) {
        child->render(encoder);
    }
}

void RenderNode::didRender() {
    if (auto delegate = renderDelegate.lock()) {
        delegate->renderNodeDidRender(*this);
    }
    for (const auto& child : children_) {
        child->didRender();
    }
}

void RenderNode::addChild(const std::shared_ptr<RenderNode>& child) {
    attachChild(child, true);
}

void RenderNode::attachChild(const std::shared_ptr<RenderNode>& child, bool pushTransform) {
    if (!child) {
        return;
    }
    child->inheritViewport(viewportPixelSize);
    if (pushTransform) {
        // With pushTransform false the child keeps whatever parentTransform it had.
        child->parentTransform_ = anchoredTransform_;
        child->updateTransforms();
    }
    child->parent_ = std::static_pointer_cast<RenderNode>(shared_from_this());
    children_.push_back(child);
}

// Matches by pointer. A node that is not a child leaves the tree unchanged. The removed child
// keeps its last matrices.
void RenderNode::removeChild(const RenderNode* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    (*it)->parent_.reset();
    children_.erase(it);
}

// Example: for children [A,B,C], moveChild(A,2) checks 2 < 3, erases A to give [B,C], then inserts
// to give [B,C,A].
void RenderNode::moveChild(const RenderNode* child, long index) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    // Validate before taking the child out, so a bad index can never drop it from the list.
    if (index < 0 || index >= static_cast<long>(children_.size())) {
        return;
    }
    auto node = *it;
    children_.erase(it);
    children_.insert(children_.begin() + index, node);
}
