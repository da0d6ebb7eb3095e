#pragma once

#include "platform/ui/layout/LayoutTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::ui {

class LayoutItem;

// Options of a visual format: align every view of the format on one attribute.
enum class LayoutFormatOptions : std::uint64_t {
    none = 0,
    alignAllLeft = 1 << 1,
    alignAllRight = 1 << 2,
    alignAllTop = 1 << 3,
    alignAllBottom = 1 << 4,
    alignAllLeading = 1 << 5,
    alignAllTrailing = 1 << 6,
    alignAllCenterX = 1 << 9,
    alignAllCenterY = 1 << 10,
};

using LayoutMetrics = std::map<std::string, double>;
using LayoutViews = std::map<std::string, LayoutItem*>;

// firstItem.firstAttribute  relation  secondItem.secondAttribute * multiplier + constant,
// held at a priority (1000 = required). Active constraints are owned by the engine; items are unowned
// and a constraint forgets an item that is destroyed.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> make(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                                  LayoutRelation relation, LayoutItem* secondItem,
                                                  LayoutAttribute secondAttribute, double multiplier,
                                                  double constant);
    // Builds the constraints of a visual format string such as "H:|-16-[a]-12-[b(==120)]|". A format that
    // cannot be parsed gives no constraints and prints why to standard error; parseVisualFormat returns the
    // message instead.
    static std::vector<std::shared_ptr<LayoutConstraint>>
    constraintsWithVisualFormat(const std::string& format, LayoutFormatOptions options,
                                const LayoutMetrics& metrics, const LayoutViews& views);

    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    ~LayoutConstraint();
    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;

    LayoutItem* firstItem() const { return firstItem_; }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutRelation relation() const { return relation_; }
    LayoutItem* secondItem() const { return secondItem_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    // Takes effect at the next layout pass; an active constraint is re-solved incrementally.
    void setConstant(double constant);

    LayoutPriority priority() const { return priority_; }
    // Clamped to 1...1000.
    void setPriority(LayoutPriority priority);

    bool isActive() const { return active_; }
    void setActive(bool active);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    std::string description() const;

private:
    friend class LayoutEngine;
    friend class LayoutItem;
    LayoutConstraint(LayoutItem* firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                     LayoutItem* secondItem, LayoutAttribute secondAttribute, double multiplier,
                     double constant);
    void forgetItem(LayoutItem* item);

    LayoutItem* firstItem_;
    LayoutAttribute firstAttribute_;
    LayoutRelation relation_;
    LayoutItem* secondItem_;
    LayoutAttribute secondAttribute_;
    double multiplier_;
    double constant_;
    LayoutPriority priority_ = LayoutPriorityRequired;
    bool active_ = false;
    std::string identifier_;
};

inline LayoutFormatOptions operator|(LayoutFormatOptions a, LayoutFormatOptions b) {
    return static_cast<LayoutFormatOptions>(static_cast<std::uint64_t>(a) | static_cast<std::uint64_t>(b));
}

} // namespace quorbel::ui
