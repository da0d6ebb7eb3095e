/*
 * Both factories forward to LayoutConstraint::make with this anchor as the first side;
 * makeConstant passes no second item, no second attribute and multiplier 1, so the constraint
 * relates the attribute to its constant alone.
 */
#include "platform/ui/layout/LayoutAnchor.h"

#include "platform/ui/layout/LayoutConstraint.h"

namespace quorbel::ui {

std::shared_ptr<LayoutConstraint> LayoutAnchor::make(LayoutRelation relation, const LayoutAnchor& other,
                                                     double multiplier, double constant) const {
    return LayoutConstraint::make(item_, attribute_, relation, other.item_, other.attribute_, multiplier,
                                  constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::makeConstant(LayoutRelation relation, double constant) const {
    return LayoutConstraint::make(item_, attribute_, relation, nullptr, LayoutAttribute::notAnAttribute, 1,
                                  constant);
}

} // namespace quorbel::ui
