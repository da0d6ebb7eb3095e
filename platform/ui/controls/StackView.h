#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace quorbel::ui {

// Raw values as the phone toolkit's.
enum class LayoutConstraintAxis : int { horizontal = 0, vertical = 1 };
enum class StackViewDistribution : int {
    fill = 0,
    fillEqually = 1,
    fillProportionally = 2,
    equalSpacing = 3,
    equalCentering = 4
};
enum class StackViewAlignment : int {
    fill = 0,
    leading = 1,
    top = 1,
    firstBaseline = 2,
    center = 3,
    trailing = 4,
    bottom = 4,
    lastBaseline = 5
};

// Lines up its arranged subviews along an axis. Each view takes its intrinsic size along the axis (its
// current frame size when it has none); `fill` gives the room left over (or takes the shortage) from the
// last view. Hidden views take no room. removeArrangedSubview keeps the view as a subview; removing it from
// the stack view also drops it from the arranged list.
class StackView : public View {
public:
    explicit StackView(Rect frame = {});
    explicit StackView(std::vector<std::shared_ptr<View>> arranged);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const std::shared_ptr<View>& view);
    // `index` is clamped to the number of arranged views.
    void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeArrangedSubview(const std::shared_ptr<View>& view);

    LayoutConstraintAxis axis() const { return axis_; }
    void setAxis(LayoutConstraintAxis axis);
    StackViewDistribution distribution() const { return distribution_; }
    void setDistribution(StackViewDistribution distribution);
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment alignment);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void willRemoveSubview(View* subview) override;

private:
    Size naturalSize(const View& view) const;
    void arrangementChanged();

    std::vector<std::shared_ptr<View>> arranged_;
    LayoutConstraintAxis axis_ = LayoutConstraintAxis::horizontal;
    StackViewDistribution distribution_ = StackViewDistribution::fill;
    StackViewAlignment alignment_ = StackViewAlignment::fill;
    double spacing_ = 0;
};

} // namespace quorbel::ui
