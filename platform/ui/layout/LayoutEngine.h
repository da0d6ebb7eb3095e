#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/layout/LayoutTypes.h"

#include <memory>
#include <optional>

namespace quorbel::ui {

class LayoutItem;
class LayoutConstraint;

// Solves the active constraints of the process's item trees with one incremental Cassowary solver, in one
// coordinate space per tree (the top item's), and writes the frames back relative to each superitem.
// Main thread only.
class LayoutEngine {
public:
    // The engine serving the tree containing the item (one engine serves every tree).
    static LayoutEngine& forRoot(LayoutItem* item);
    static LayoutEngine& shared();

    // Reads the items' current frames, intrinsic sizes and superitems, solves, and applies the frames that
    // changed to the items of the tree containing item (top-down).
    void layoutIfNeeded(LayoutItem* item);
    // The solved frame of an item (superitem coordinates) after the last solve, without applying it;
    // nullopt when the item takes part in no constraint.
    std::optional<Rect> solvedFrame(LayoutItem* item);

    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;
    ~LayoutEngine();

private:
    friend class LayoutConstraint;
    friend class LayoutItem;
    LayoutEngine();
    void activate(const std::shared_ptr<LayoutConstraint>& constraint);
    void deactivate(LayoutConstraint* constraint);
    void constantChanged(LayoutConstraint* constraint);
    void priorityChanged(LayoutConstraint* constraint);
    void itemDestroyed(LayoutItem* item);
    void itemWillLeaveSuperitem(LayoutItem* item);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quorbel::ui
