#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/layout/LayoutAnchor.h"
#include "platform/ui/layout/LayoutTypes.h"

#include <vector>

namespace quorbel::ui {

class LayoutConstraint;
class LayoutEngine;

// What the constraint engine needs of a view. The engine reads these on every solve, so a view only has
// to answer the questions truthfully and apply the frames it is handed.
class LayoutItem {
public:
    LayoutItem() = default;
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;
    // Deactivates every constraint that mentions this item and clears the item out of inactive ones.
    virtual ~LayoutItem();

    // The containing item, nullptr at the top of a tree.
    virtual LayoutItem* layoutSuperitem() const = 0;
    // Frame in the superitem's coordinate space.
    virtual Rect layoutFrame() const = 0;
    // Origin of the item's own coordinate space (a scroll view's content offset); children's frames are
    // relative to it.
    virtual Point layoutBoundsOrigin() const { return {}; }
    // Width/height with noIntrinsicMetric (-1) for an axis without an intrinsic size.
    virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
    virtual LayoutPriority contentHuggingPriority(LayoutAxis) const { return LayoutPriorityDefaultLow; }
    virtual LayoutPriority contentCompressionResistancePriority(LayoutAxis) const {
        return LayoutPriorityDefaultHigh;
    }
    // True: the engine holds the current frame fixed with required constraints and never moves the item.
    virtual bool translatesAutoresizingMaskIntoConstraints() const = 0;
    // True for scroll views: edge and centre constraints from descendants attach to the content area,
    // whose size the engine solves and reports through applyLayoutContentSize.
    virtual bool layoutEdgesDefineContentSize() const { return false; }
    // Right-to-left items swap leading and trailing.
    virtual bool layoutIsRightToLeft() const { return false; }

    // Called by the engine with the solved frame (superitem coordinates), only when it differs.
    virtual void applyLayoutFrame(const Rect& frame) = 0;
    // Called for content-area items with the solved content size.
    virtual void applyLayoutContentSize(Size) {}
    // Called on the top item of a tree when its constraints changed and a layout pass is due.
    virtual void layoutEngineNeedsLayout() {}

    // Anchors for building constraints.
    LayoutXAxisAnchor leadingAnchor() { return {this, LayoutAttribute::leading}; }
    LayoutXAxisAnchor trailingAnchor() { return {this, LayoutAttribute::trailing}; }
    LayoutXAxisAnchor leftAnchor() { return {this, LayoutAttribute::left}; }
    LayoutXAxisAnchor rightAnchor() { return {this, LayoutAttribute::right}; }
    LayoutXAxisAnchor centerXAnchor() { return {this, LayoutAttribute::centerX}; }
    LayoutYAxisAnchor topAnchor() { return {this, LayoutAttribute::top}; }
    LayoutYAxisAnchor bottomAnchor() { return {this, LayoutAttribute::bottom}; }
    LayoutYAxisAnchor centerYAnchor() { return {this, LayoutAttribute::centerY}; }
    LayoutDimension widthAnchor() { return {this, LayoutAttribute::width}; }
    LayoutDimension heightAnchor() { return {this, LayoutAttribute::height}; }

    // Active constraints mentioning this item.
    std::vector<std::shared_ptr<LayoutConstraint>> affectingConstraints() const;

    // A view leaving its superview calls this first: constraints joining this subtree to items outside it
    // are deactivated, as they no longer describe one tree.
    void layoutItemWillLeaveSuperitem();
    // Solve and apply frames for the tree containing this item.
    void layoutIfNeededUsingEngine();

private:
    friend class LayoutConstraint;
    friend class LayoutEngine;
    std::vector<LayoutConstraint*> mentioningConstraints_;
};

} // namespace quorbel::ui
