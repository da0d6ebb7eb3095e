/*
 * Implements LayoutItem over a hand-built parent and child tree whose frame, intrinsic size,
 * priorities, scroll offset and content-area flag the tests set directly. The engine reads these
 * through the overrides, writes results back through applyLayoutFrame and applyLayoutContentSize,
 * and asks for a pass by raising needsLayout.
 */
#pragma once

#include "platform/ui/layout/LayoutItem.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace quorbel::ui::testing {

// A minimal view for exercising the engine without the real view tree.
class TestItem : public LayoutItem {
public:
    explicit TestItem(Rect frame = {}, bool translates = false) : frame_(frame), translates_(translates) {}
    // Unlinks from the parent and orphans the children, so neither side keeps a dangling pointer
    // whichever goes out of scope first.
    ~TestItem() override {
        if (parent_)
            parent_->children_.erase(std::remove(parent_->children_.begin(), parent_->children_.end(), this),
                                     parent_->children_.end());
        for (TestItem* child : children_)
            child->parent_ = nullptr;
    }

    void add(TestItem& child) {
        child.parent_ = this;
        children_.push_back(&child);
    }
    void removeFromParent() {
        // The base is notified while parent_ is still set, so layoutSuperitem still reports the
        // old superitem during that call. The item must have a parent.
        layoutItemWillLeaveSuperitem();
        parent_->children_.erase(std::remove(parent_->children_.begin(), parent_->children_.end(), this),
                                 parent_->children_.end());
        parent_ = nullptr;
    }

    LayoutItem* layoutSuperitem() const override { return parent_; }
    Rect layoutFrame() const override { return frame_; }
    Point layoutBoundsOrigin() const override { return boundsOrigin; }
    Size intrinsicContentSize() const override { return intrinsic; }
    LayoutPriority contentHuggingPriority(LayoutAxis a) const override {
        return a == LayoutAxis::horizontal ? hugging.width : hugging.height;
    }
    LayoutPriority contentCompressionResistancePriority(LayoutAxis a) const override {
        return a == LayoutAxis::horizontal ? resistance.width : resistance.height;
    }
    bool translatesAutoresizingMaskIntoConstraints() const override { return translates_; }
    bool layoutEdgesDefineContentSize() const override { return contentArea; }
    void applyLayoutFrame(const Rect& frame) override {
        frame_ = frame;
        // Counts only engine writes; setFrame does not touch the counter.
        ++frameApplications;
    }
    void applyLayoutContentSize(Size size) override { contentSize = size; }
    void layoutEngineNeedsLayout() override { needsLayout = true; }

    void setFrame(Rect frame) { frame_ = frame; }
    Rect frame() const { return frame_; }
    void setTranslates(bool translates) { translates_ = translates; }
    // The flag is cleared before the pass, so a request raised during the pass stays set.
    void layout() {
        needsLayout = false;
        layoutIfNeededUsingEngine();
    }

    // Defaults to noIntrinsicMetric on both axes, meaning no intrinsic size.
    Size intrinsic{noIntrinsicMetric, noIntrinsicMetric};
    struct {
        float width = LayoutPriorityDefaultLow, height = LayoutPriorityDefaultLow;
    } hugging;
    struct {
        float width = LayoutPriorityDefaultHigh, height = LayoutPriorityDefaultHigh;
    } resistance;
    Point boundsOrigin;
    bool contentArea = false;
    Size contentSize;
    bool needsLayout = false;
    int frameApplications = 0;

private:
    TestItem* parent_ = nullptr;
    std::vector<TestItem*> children_;
    Rect frame_;
    bool translates_;
};

} // namespace quorbel::ui::testing
