/*
 * Forwards each item's destruction, its departure from a superitem and its layout request to the
 * one shared engine, and collects the active constraints that mention the item.
 */
#include "platform/ui/layout/LayoutItem.h"

#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"

namespace quorbel::ui {

LayoutItem::~LayoutItem() {
    LayoutEngine::shared().itemDestroyed(this);
}

// The list holds raw pointers to active and inactive constraints alike; only active ones are kept,
// each turned back into a shared owner through shared_from_this.
std::vector<std::shared_ptr<LayoutConstraint>> LayoutItem::affectingConstraints() const {
    std::vector<std::shared_ptr<LayoutConstraint>> result;
    for (LayoutConstraint* c : mentioningConstraints_)
        if (c->isActive())
            result.push_back(c->shared_from_this());
    return result;
}

void LayoutItem::layoutItemWillLeaveSuperitem() {
    LayoutEngine::shared().itemWillLeaveSuperitem(this);
}

void LayoutItem::layoutIfNeededUsingEngine() {
    LayoutEngine::shared().layoutIfNeeded(this);
}

} // namespace quorbel::ui
