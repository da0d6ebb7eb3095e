/*
 * Typed anchors for building constraints from one item attribute to another. LayoutAnchor holds an
 * unowned item and an attribute, plus two protected factories that every typed method goes
 * through. LayoutPositionAnchor uses its Self parameter as the type of the other anchor, so
 * horizontal anchors relate only to horizontal ones and vertical only to vertical, always at
 * multiplier 1. LayoutDimension relates sizes with a multiplier, or to a constant alone. Each
 * method returns a new constraint that stays inactive until activated.
 */
#pragma once

#include "platform/ui/layout/LayoutTypes.h"

#include <memory>

namespace quorbel::ui {

class LayoutItem;
class LayoutConstraint;

// An attribute of one item, the starting point for a constraint. The made constraints are inactive;
// set isActive or use LayoutConstraint::activate.
class LayoutAnchor {
public:
    // The item is not owned; it is passed unchanged into every constraint this anchor makes.
    LayoutAnchor(LayoutItem* item, LayoutAttribute attribute) : item_(item), attribute_(attribute) {}
    LayoutItem* item() const { return item_; }
    LayoutAttribute attribute() const { return attribute_; }

protected:
    // Relates this anchor to the other anchor's item and attribute: this = other * multiplier +
    // constant.
    std::shared_ptr<LayoutConstraint> make(LayoutRelation relation, const LayoutAnchor& other,
                                           double multiplier, double constant) const;
    // Makes a constraint with no second item, so only this attribute and the constant take part.
    std::shared_ptr<LayoutConstraint> makeConstant(LayoutRelation relation, double constant) const;

private:
    LayoutItem* item_;
    LayoutAttribute attribute_;
};

// Self is the derived anchor type, so the other anchor must be of the same axis type as this one.
template <class Self> class LayoutPositionAnchor : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;
    // Position anchors only offset by the constant and never scale, so the multiplier is always 1.
    std::shared_ptr<LayoutConstraint> constraintEqualTo(const Self& other, double constant = 0) const {
        return make(LayoutRelation::equal, other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const Self& other,
                                                                     double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const Self& other,
                                                                  double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, other, 1, constant);
    }
};

class LayoutXAxisAnchor : public LayoutPositionAnchor<LayoutXAxisAnchor> {
public:
    using LayoutPositionAnchor::LayoutPositionAnchor;
};

class LayoutYAxisAnchor : public LayoutPositionAnchor<LayoutYAxisAnchor> {
public:
    using LayoutPositionAnchor::LayoutPositionAnchor;
};

class LayoutDimension : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;
    // For example, multiplier 0.5 and constant 10 against an other dimension of 200 asks for 0.5 *
    // 200 + 10 = 110.
    std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutDimension& other, double multiplier = 1,
                                                        double constant = 0) const {
        return make(LayoutRelation::equal, other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutDimension& other,
                                                                     double multiplier = 1,
                                                                     double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutDimension& other,
                                                                  double multiplier = 1,
                                                                  double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, other, multiplier, constant);
    }
    // The dimension against a fixed value, with multiplier 1 and no second item.
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const {
        return makeConstant(LayoutRelation::equal, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualToConstant(double constant) const {
        return makeConstant(LayoutRelation::greaterThanOrEqual, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const {
        return makeConstant(LayoutRelation::lessThanOrEqual, constant);
    }
};

} // namespace quorbel::ui
