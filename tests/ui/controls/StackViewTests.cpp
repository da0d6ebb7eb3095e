/*
 * Checks how StackView places its arranged subviews: the three distributions along a horizontal
 * row, and a centred vertical column as views are inserted, hidden and removed. Each case runs
 * layoutIfNeeded and then reads the arranged views' frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/controls/StackView.h"

namespace quorbel::ui {
namespace {

using StackViewTest = testing::UiTest;

// A view of the given size at the origin; the stack sets its frame when it lays out.
std::shared_ptr<View> box(double w, double h) {
    return std::make_shared<View>(Rect{0, 0, w, h});
}

TEST_F(StackViewTest, DistributionsPlaceViewsAlongTheAxis) {
    struct Case {
        StackViewDistribution distribution;
        std::vector<double> x;
        std::vector<double> width;
    };
    // Views 20, 30, 50 wide with spacing 10 in a 200-point row.
    for (const Case& c : {Case{StackViewDistribution::fill, {0, 30, 70}, {20, 30, 130}},
                          Case{StackViewDistribution::fillEqually, {0, 70, 140}, {60, 60, 60}},
                          Case{StackViewDistribution::equalSpacing, {0, 70, 150}, {20, 30, 50}}}) {
        auto stack = std::make_shared<StackView>(Rect{0, 0, 200, 40});
        stack->setSpacing(10);
        stack->setDistribution(c.distribution);
        for (double w : {20.0, 30.0, 50.0})
            stack->addArrangedSubview(box(w, 20));
        stack->layoutIfNeeded();
        // The widths add to 100, and two 10-point gaps make 120, leaving 80 spare: fill gives it
        // to the last view (50+80=130), fillEqually splits 180 into 60 each, and equalSpacing
        // widens both gaps to 50.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(stack->arrangedSubviews()[i]->frame().minX(), c.x[i])
                << static_cast<int>(c.distribution) << " " << i;
            EXPECT_DOUBLE_EQ(stack->arrangedSubviews()[i]->frame().width(), c.width[i])
                << static_cast<int>(c.distribution) << " " << i;
            // The views are 20 tall, but with no alignment set each is stretched to the row's 40.
            EXPECT_DOUBLE_EQ(stack->arrangedSubviews()[i]->frame().height(), 40);
        }
    }
}

TEST_F(StackViewTest, InsertRemoveAndHiddenViewsInAVerticalColumn) {
    auto stack = std::make_shared<StackView>(Rect{0, 0, 100, 300});
    stack->setAxis(LayoutConstraintAxis::vertical);
    stack->setAlignment(StackViewAlignment::center);
    auto a = box(40, 10), b = box(60, 20), c = box(80, 30);
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(c);
    stack->insertArrangedSubview(b, 1);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
    // The widest view's width, and the heights summed with no spacing set: 10+20+30.
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{80, 60}));
    b->setHidden(true);
    stack->setNeedsLayout();
    stack->layoutIfNeeded();
    // Hidden b takes no room, so c starts right below a's 10 points.
    EXPECT_EQ(c->frame().minY(), 10);
    // Centred in the column: (100−40)/2 = 30.
    EXPECT_EQ(a->frame().minX(), 30);
    // removeArrangedSubview keeps the view as a subview; removing it from the stack drops it from both.
    stack->removeArrangedSubview(a);
    EXPECT_EQ(a->superview(), stack);
    EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
    c->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<View>>{b}));
    // An index past the end puts c last.
    stack->insertArrangedSubview(c, 99);
    EXPECT_EQ(stack->arrangedSubviews().back(), c);
}

} // namespace
} // namespace quorbel::ui
