/*
 * Keeps a layout constraint's bookkeeping in step with its items and the shared engine. Each
 * constraint registers itself in the mentioning lists of the items it names, so an item can find
 * its constraints, and a destroyed item can be forgotten instead of left dangling. Activation,
 * constant and priority changes are forwarded to LayoutEngine::shared, which owns active
 * constraints and does the solving. An inactive constraint only stores the new values, and they
 * are read when it is later compiled.
 */
#include "platform/ui/layout/LayoutConstraint.h"

#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/layout/LayoutItem.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace quorbel::ui {

namespace {

// Removes every occurrence of the constraint from the list; a null item has no list to touch.
void unregister(LayoutItem* item, LayoutConstraint* constraint, std::vector<LayoutConstraint*>& list) {
    if (!item)
        return;
    list.erase(std::remove(list.begin(), list.end(), constraint), list.end());
}

} // namespace

LayoutConstraint::LayoutConstraint(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                   LayoutRelation relation, LayoutItem* secondItem,
                                   LayoutAttribute secondAttribute, double multiplier, double constant)
    : firstItem_(firstItem), firstAttribute_(firstAttribute), relation_(relation), secondItem_(secondItem),
      secondAttribute_(secondAttribute), multiplier_(multiplier), constant_(constant) {
    // A constant-only constraint never keeps a second item, so registration, the destructor and
    // description all treat it as absent.
    if (secondAttribute_ == LayoutAttribute::notAnAttribute)
        secondItem_ = nullptr;
    if (firstItem_)
        firstItem_->mentioningConstraints_.push_back(this);
    // An item named on both sides is registered once, matching the single unregister in the
    // destructor.
    if (secondItem_ && secondItem_ != firstItem_)
        secondItem_->mentioningConstraints_.push_back(this);
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(LayoutItem* firstItem,
                                                         LayoutAttribute firstAttribute,
                                                         LayoutRelation relation, LayoutItem* secondItem,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant) {
    // Plain new is used because the constructor is private and make_shared could not reach it.
    return std::shared_ptr<LayoutConstraint>(new LayoutConstraint(
        firstItem, firstAttribute, relation, secondItem, secondAttribute, multiplier, constant));
}

// Items already forgotten are null here and are skipped.
LayoutConstraint::~LayoutConstraint() {
    if (firstItem_)
        unregister(firstItem_, this, firstItem_->mentioningConstraints_);
    if (secondItem_ && secondItem_ != firstItem_)
        unregister(secondItem_, this, secondItem_->mentioningConstraints_);
}

// Clears both sides when the same item was named twice.
void LayoutConstraint::forgetItem(LayoutItem* item) {
    if (firstItem_ == item)
        firstItem_ = nullptr;
    if (secondItem_ == item)
        secondItem_ = nullptr;
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    // Null entries in the list are skipped.
    for (const auto& c : constraints)
        if (c)
            c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints)
        if (c)
            c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
    // active_ is not set here; the engine sets it when it accepts the constraint or drops it.
    if (active == active_)
        return;
    if (active) {
        // A constraint whose item is gone cannot describe anything.
        if (!firstItem_ || (secondAttribute_ != LayoutAttribute::notAnAttribute && !secondItem_))
            return;
        // shared_from_this needs the constraint to be owned by a shared_ptr, which make provides.
        LayoutEngine::shared().activate(shared_from_this());
    } else {
        LayoutEngine::shared().deactivate(this);
    }
}

void LayoutConstraint::setConstant(double constant) {
    // NaN is refused and an unchanged value is a no-op; an inactive constraint keeps the value for
    // its later compile.
    if (constant == constant_ || std::isnan(constant))
        return;
    constant_ = constant;
    if (active_)
        LayoutEngine::shared().constantChanged(this);
}

void LayoutConstraint::setPriority(LayoutPriority priority) {
    // For example 0 becomes 1 and 2000 becomes required; the clamp comes before the equality test,
    // so an out-of-range value that clamps to the current priority is also a no-op.
    priority = std::clamp(priority, 1.0f, LayoutPriorityRequired);
    if (priority == priority_)
        return;
    priority_ = priority;
    if (active_)
        LayoutEngine::shared().priorityChanged(this);
}

std::string LayoutConstraint::description() const {
    std::ostringstream out;
    if (!identifier_.empty())
        out << "'" << identifier_ << "' ";
    // Items print as addresses. A constant of -8 prints as " - 8", a constant-only constraint
    // prints its bare constant, and a priority below required is appended after "@".
    out << "item" << static_cast<const void*>(firstItem_) << "." << layoutAttributeName(firstAttribute_)
        << " " << layoutRelationSymbol(relation_) << " ";
    if (secondItem_) {
        out << "item" << static_cast<const void*>(secondItem_) << "."
            << layoutAttributeName(secondAttribute_);
        if (multiplier_ != 1)
            out << " * " << multiplier_;
        if (constant_ != 0)
            out << (constant_ < 0 ? " - " : " + ") << std::fabs(constant_);
    } else {
        out << constant_;
    }
    if (priority_ < LayoutPriorityRequired)
        out << " @" << priority_;
    return out.str();
}

} // namespace quorbel::ui
