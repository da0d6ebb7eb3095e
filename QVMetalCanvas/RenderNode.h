#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KRObject.h"

#include <memory>
#include <optional>
#include <vector>

namespace quorbel::gpu {
class RenderCommandEncoder;
}

class KRContext;
class RenderNode;

// Hooks called by the three walks of a node; held weakly by the node.
class RenderNodeRenderDelegate {
public:
    virtual ~RenderNodeRenderDelegate() = default;
    virtual void renderNodeUpdate(RenderNode& node) { (void)node; }
    virtual void renderNodeRender(RenderNode& node) { (void)node; }
    virtual void renderNodeDidRender(RenderNode& node) { (void)node; }
};

// A node of the render tree. Its world matrix (anchoredTransform) is
// T(anchor) * transform * T(-anchor) * parentTransform: the parent's matrix acts on a point first.
// Nodes must be created with std::make_shared, since a parent hands itself to its children weakly.
class RenderNode : public KRObject {
public:
    explicit RenderNode(KRContext* context);

    std::weak_ptr<RenderNodeRenderDelegate> renderDelegate;
    KRContext* context = nullptr;
    float2 viewportPixelSize{0, 0};
    bool isInteractive = true;
    bool isVisible = true;

    const std::vector<std::shared_ptr<RenderNode>>& children() const { return children_; }
    std::shared_ptr<RenderNode> parent() const { return parent_.lock(); }

    const float3x3& transform() const { return transform_; }
    void setTransform(const float3x3& transform);
    const std::optional<float2>& transformAnchor() const { return transformAnchor_; }
    void setTransformAnchor(std::optional<float2> anchor);
    const float3x3& anchoredTransform() const { return anchoredTransform_; }
    // Stores the matrix as it is; the next updateTransforms of this node or an ancestor replaces it.
    void setAnchoredTransform(const float3x3& matrix) { anchoredTransform_ = matrix; }

    void updateTransforms();
    // Hands this node's viewport down the subtree.
    void updateViewport();
    // Takes the viewport of the node it hangs under, and hands it on.
    virtual void inheritViewport(float2 parentViewport);

    virtual void update();
    virtual void render(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void didRender();

    virtual void addChild(const std::shared_ptr<RenderNode>& child);
    void removeChild(const RenderNode* child);
    // Moves a child to index (counted without it). An index outside 0 ... count - 1 leaves the tree
    // unchanged.
    void moveChild(const RenderNode* child, long index);

protected:
    // Gives subclasses the parent-handover steps of addChild without the rest.
    void attachChild(const std::shared_ptr<RenderNode>& child, bool pushTransform);

private:
    std::vector<std::shared_ptr<RenderNode>> children_;
    std::weak_ptr<RenderNode> parent_;
    float3x3 parentTransform_ = float3x3Identity();
    float3x3 transform_ = float3x3Identity();
    std::optional<float2> transformAnchor_;
    float3x3 anchoredTransform_ = float3x3Identity();
};
