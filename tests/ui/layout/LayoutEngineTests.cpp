/*
 * Drives the layout engine through small TestItem trees and compares the frames it writes back
 * within 1e-6. Each test builds a root constructed with translates set, so its given frame is an
 * input, and adds children without that flag, whose frames the engine solves. Constraints come
 * from anchors and are turned on through activate or setActive, then layout() on the root runs a
 * pass. Many tests then change live state and lay out again: constants, activation, frames, scroll
 * offsets, intrinsic sizes, and items joining, leaving or being destroyed. This checks that each
 * change is picked up at the next pass.
 */
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "tests/ui/layout/TestItem.h"

#include <gtest/gtest.h>

namespace quorbel::ui {
namespace {

using testing::TestItem;
using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

// Checks the four frame components separately, so a failure names the one that differs; context is
// appended to every message to tell loop iterations apart.
void expectFrame(const TestItem& item, Rect expected, const std::string& context = {}) {
    Rect f = item.frame();
    EXPECT_NEAR(f.origin.x, expected.origin.x, 1e-6) << context;
    EXPECT_NEAR(f.origin.y, expected.origin.y, 1e-6) << context;
    EXPECT_NEAR(f.size.width, expected.size.width, 1e-6) << context;
    EXPECT_NEAR(f.size.height, expected.size.height, 1e-6) << context;
}

TEST(LayoutEngine, AnchorsCentreAndSizeAViewAndFollowLiveConstantChanges) {
    TestItem root({0, 0, 400, 800}, true);
    TestItem preview;
    root.add(preview);
    auto width = preview.widthAnchor().constraintEqualToConstant(100);
    auto height = preview.heightAnchor().constraintEqualToConstant(100);
    // Centre Y is offset by -100, so root centre 400 becomes 300 and a 100 high view starts at y
    // 250; x is 200 - 50 = 150.
    LayoutConstraint::activate({preview.centerXAnchor().constraintEqualTo(root.centerXAnchor()),
                                preview.centerYAnchor().constraintEqualTo(root.centerYAnchor(), -100), width,
                                height});
    // needsLayout on the root is only ever set through layoutEngineNeedsLayout, so this shows that
    // activation made the engine request a pass.
    EXPECT_TRUE(width->isActive());
    EXPECT_TRUE(root.needsLayout);
    root.layout();
    expectFrame(preview, {150, 250, 100, 100});

    // Changing constants on active constraints must dirty the root again. New frame: x 200 - 80 =
    // 120, y 300 - 20 = 280.
    width->setConstant(160);
    height->setConstant(40);
    EXPECT_TRUE(root.needsLayout);
    root.layout();
    expectFrame(preview, {120, 280, 160, 40});

    // The top item translating its frame: a new window size moves the centred view.
    root.setFrame({0, 0, 600, 800});
    // setFrame goes around the engine, and the next pass reads the 600 wide frame: centre 300
    // gives x 300 - 80 = 220, while y stays 280.
    root.layout();
    expectFrame(preview, {220, 280, 160, 40});
}

TEST(LayoutEngine, EdgeAnchorsWithConstantsAndRelations) {
    TestItem root({0, 0, 300, 500}, true);
    TestItem child;
    root.add(child);
    // The two required edges fix the width at 300 - 16 - 16 = 268. Height is only bounded: top at
    // least 40, bottom at most 500 - 60 = 440, height at least 50.
    LayoutConstraint::activate({
        child.leadingAnchor().constraintEqualTo(root.leadingAnchor(), 16),
        child.trailingAnchor().constraintEqualTo(root.trailingAnchor(), -16),
        child.topAnchor().constraintGreaterThanOrEqualTo(root.topAnchor(), 40),
        child.bottomAnchor().constraintLessThanOrEqualTo(root.bottomAnchor(), -60),
        child.heightAnchor().constraintGreaterThanOrEqualToConstant(50),
    });
    // A low-priority oversized height pushes to both bounds, so the child spans 40 to 440, a
    // height of 400.
    auto wish = child.heightAnchor().constraintEqualToConstant(10000);
    wish->setPriority(LayoutPriorityDefaultLow);
    wish->setActive(true);
    root.layout();
    expectFrame(child, {16, 40, 268, 400});
    // The replacement low-priority zero height pulls the other way, and the required floor stops
    // it at 50.
    wish->setActive(false);
    auto low = child.heightAnchor().constraintEqualToConstant(0);
    low->setPriority(LayoutPriorityDefaultLow);
    low->setActive(true);
    root.layout();
    EXPECT_NEAR(child.frame().size.height, 50, 1e-6);
    EXPECT_NEAR(child.frame().size.width, 268, 1e-6);
}

TEST(LayoutEngine, HigherPriorityWinsAndRequiredBoundsHold) {
    struct Case {
        LayoutPriority first;
        double firstWidth;
        LayoutPriority second;
        double secondWidth;
        double expected;
    };
    // Rows are first priority, first width, second priority, second width, expected. The two
    // widths cannot both hold, so the higher priority wins even by one point (251 over 250). In
    // the 999 against 1000 row the second, higher one gives 100.
    const Case cases[] = {
        {750, 300, 250, 100, 300},  {250, 300, 750, 100, 100}, {251, 300, 250, 100, 300},
        {999, 300, 1000, 100, 100}, {1, 300, 50, 100, 100},
    };
    // A fresh tree per row keeps constraints from earlier rows out of the solve.
    for (const Case& c : cases) {
        TestItem root({0, 0, 400, 400}, true);
        TestItem child;
        root.add(child);
        auto a = child.widthAnchor().constraintEqualToConstant(c.firstWidth);
        a->setPriority(c.first);
        auto b = child.widthAnchor().constraintEqualToConstant(c.secondWidth);
        b->setPriority(c.second);
        LayoutConstraint::activate({a, b, child.leftAnchor().constraintEqualTo(root.leftAnchor()),
                                    child.topAnchor().constraintEqualTo(root.topAnchor()),
                                    child.heightAnchor().constraintEqualToConstant(10)});
        root.layout();
        EXPECT_NEAR(child.frame().size.width, c.expected, 1e-6) << c.first << " vs " << c.second;
    }
}

TEST(LayoutEngine, AtMostFollowsTheContainerAndPriorityChangesApply) {
    TestItem root({0, 0, 400, 0}, true);
    TestItem strip;
    root.add(strip);
    auto wish = strip.heightAnchor().constraintEqualToConstant(1000);
    wish->setPriority(LayoutPriorityDefaultLow);
    // Strip height is capped at 1 x root height - 30, and the low-priority wish of 1000 grows it
    // up to that cap.
    LayoutConstraint::activate({strip.heightAnchor().constraintLessThanOrEqualTo(root.heightAnchor(), 1, -30),
                                strip.topAnchor().constraintEqualTo(root.topAnchor()),
                                strip.leftAnchor().constraintEqualTo(root.leftAnchor()),
                                strip.widthAnchor().constraintEqualToConstant(10), wish});
    // Expected is min(container - 30, 1000): 800 gives 770, 330 gives 300, and 1500 gives the wish
    // of 1000.
    for (double containerHeight : {800.0, 330.0, 1500.0}) {
        root.setFrame({0, 0, 400, containerHeight});
        root.layout();
        EXPECT_NEAR(strip.frame().size.height, std::min(containerHeight - 30, 1000.0), 1e-6)
            << containerHeight;
    }
    // The container is still 1500 high here, so the cap is 1470 and the new wish of 200 holds.
    wish->setConstant(200);
    root.layout();
    EXPECT_NEAR(strip.frame().size.height, 200, 1e-6);
}

TEST(LayoutEngine, DimensionMultipliers) {
    for (double ratio : {1.0, 0.5, 4.0 / 3.0, 16.0 / 9.0}) {
        TestItem root({0, 0, 400, 400}, true);
        TestItem image;
        root.add(image);
        auto aspect = image.widthAnchor().constraintEqualTo(image.heightAnchor(), ratio);
        // aspect sets width = height x ratio on the same item. Height = 0.25 x 400 + 10 = 110
        // whatever the ratio.
        LayoutConstraint::activate({aspect,
                                    image.heightAnchor().constraintEqualTo(root.heightAnchor(), 0.25, 10),
                                    image.leftAnchor().constraintEqualTo(root.leftAnchor()),
                                    image.topAnchor().constraintEqualTo(root.topAnchor())});
        root.layout();
        EXPECT_NEAR(image.frame().size.height, 110, 1e-6) << ratio;
        EXPECT_NEAR(image.frame().size.width, 110 * ratio, 1e-6) << ratio;
        // Deactivated and replaced, as when a new image arrives.
        aspect->setActive(false);
        // Both aspects are required, so leaving the old one active alongside this one would
        // contradict for any ratio other than 2. The new multiplier gives 110 x 2 = 220.
        image.widthAnchor().constraintEqualTo(image.heightAnchor(), 2)->setActive(true);
        root.layout();
        EXPECT_NEAR(image.frame().size.width, 220, 1e-6) << ratio;
    }
}

// A panel placed over a button that lives in another branch: positions go through the common ancestor, and
// the result is written back relative to the panel's own superview. The branch's scroll offset moves the
// button.
TEST(LayoutEngine, ConstraintsAcrossBranchesUseTheCommonAncestor) {
    // Every item except the panel translates, so those frames are fixed inputs and only the panel
    // is solved.
    TestItem root({0, 0, 400, 800}, true);
    TestItem bar({0, 600, 400, 200}, true);
    TestItem row({20, 30, 360, 100}, true);
    TestItem button({100, 10, 60, 60}, true);
    TestItem overlay({0, 0, 400, 800}, true);
    TestItem host({0, 50, 400, 700}, true);
    TestItem panel;
    root.add(bar);
    bar.add(row);
    row.add(button);
    root.add(overlay);
    overlay.add(host);
    host.add(panel);
    LayoutConstraint::activate({panel.centerXAnchor().constraintEqualTo(button.centerXAnchor()),
                                panel.bottomAnchor().constraintEqualTo(button.bottomAnchor()),
                                panel.widthAnchor().constraintEqualToConstant(200),
                                panel.heightAnchor().constraintEqualToConstant(300)});
    // The panel's bottom at 700 minus its height of 300 puts its top at 400 in root space. host
    // sits at y 50 inside overlay at y 0, so the written frame has y 350. x is centre 150 - 100 =
    // 50.
    root.layout();
    // Button in root space: x 20+100 = 120..180 (centre 150), bottom 600+30+10+60 = 700.
    expectFrame(panel, {50, 700 - 300 - 50, 200, 300});

    // The row's bounds origin is subtracted from its children's positions: button x becomes 20 +
    // 100 - 40 = 80, centre 110, so the panel's x is 110 - 100 = 10.
    row.boundsOrigin = {40, 0}; // scrolled: the button moves 40 pt left
    root.layout();
    expectFrame(panel, {10, 350, 200, 300});
}

TEST(LayoutEngine, DuplicateConstraintsAreHarmless) {
    TestItem root({0, 0, 300, 300}, true);
    TestItem child;
    root.add(child);
    auto pin = child.leadingAnchor().constraintEqualTo(root.leadingAnchor(), 12);
    auto twin = child.leadingAnchor().constraintEqualTo(root.leadingAnchor(), 12);
    Constraints rest{child.widthAnchor().constraintEqualToConstant(50),
                     child.topAnchor().constraintEqualTo(root.topAnchor()),
                     child.heightAnchor().constraintEqualToConstant(50)};
    // pin is passed twice and twin is an equal but separate constraint; rest is also activated
    // twice. The solve must still give a single consistent frame.
    LayoutConstraint::activate({pin, pin, twin});
    LayoutConstraint::activate(rest);
    LayoutConstraint::activate(rest);
    root.layout();
    expectFrame(child, {12, 0, 50, 50});
    // Deactivating one copy leaves twin holding x at 12.
    pin->setActive(false);
    root.layout();
    expectFrame(child, {12, 0, 50, 50});
    // A live change to the remaining copy still applies.
    twin->setConstant(30);
    // twin alone now sets x to 30.
    root.layout();
    expectFrame(child, {30, 0, 50, 50});
}

TEST(LayoutEngine, ContradictoryRequiredConstraintIsBrokenNotFatal) {
    TestItem root({0, 0, 300, 300}, true);
    TestItem child;
    root.add(child);
    LayoutConstraint::activate({child.leftAnchor().constraintEqualTo(root.leftAnchor()),
                                child.topAnchor().constraintEqualTo(root.topAnchor()),
                                child.heightAnchor().constraintEqualToConstant(10),
                                child.widthAnchor().constraintEqualToConstant(100)});
    // A second required width of 200 contradicts the active width of 100. The test expects the
    // earlier one to hold and the newer one to stay reported active rather than be dropped.
    auto conflicting = child.widthAnchor().constraintEqualToConstant(200);
    conflicting->setActive(true);
    root.layout();
    EXPECT_NEAR(child.frame().size.width, 100, 1e-6);
    EXPECT_TRUE(conflicting->isActive());
    // Changing a constant into contradiction also keeps the layout usable.
    auto floor = child.widthAnchor().constraintGreaterThanOrEqualToConstant(50);
    // The floor is activated at 50 and then raised to 500 while active, which contradicts the
    // width of 100; the width still comes out 100.
    floor->setActive(true);
    floor->setConstant(500);
    root.layout();
    EXPECT_NEAR(child.frame().size.width, 100, 1e-6);
    // At 60 the floor agrees with 100 again, and layout keeps giving 100.
    floor->setConstant(60);
    root.layout();
    EXPECT_NEAR(child.frame().size.width, 100, 1e-6);
}

TEST(LayoutEngine, IntrinsicSizeWithHuggingAndCompressionResistance) {
    struct Case {
        const char* name;
        double containerWidth;
        bool pinTrailing;
        double wishedWidth; // < 0: none
        LayoutPriority wishPriority;
        LayoutPriority hugging;
        LayoutPriority resistance;
        double expected;
    };
    // Hugging (250) resists growing past the intrinsic 80, and resistance (750) resists shrinking
    // below it. Required edges beat both, so pinning both edges gives the container width (300, or
    // 50 when narrow). A wish wins only against the priority it outranks: 200 at 300 beats
    // hugging, 20 at 800 beats resistance, while wishes at 200 and 500 lose.
    const Case cases[] = {
        {"only leading pinned: intrinsic width", 300, false, -1, 0, 250, 750, 80},
        {"both edges pinned: stretched", 300, true, -1, 0, 250, 750, 300},
        {"both edges in a narrow container: compressed", 50, true, -1, 0, 250, 750, 50},
        {"weak wish loses to hugging", 300, false, 200, 200, 250, 750, 80},
        {"wish above hugging stretches", 300, false, 200, 300, 250, 750, 200},
        {"resistance above the wish keeps intrinsic", 300, false, 20, 500, 250, 750, 80},
        {"wish above resistance compresses", 300, false, 20, 800, 250, 750, 20},
    };
    for (const Case& c : cases) {
        TestItem root({0, 0, c.containerWidth, 100}, true);
        TestItem label;
        // Only width priorities vary. No constraint sets height, so it comes from the intrinsic 20
        // alone.
        label.intrinsic = {80, 20};
        label.hugging.width = c.hugging;
        label.resistance.width = c.resistance;
        root.add(label);
        Constraints constraints{label.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
                                label.topAnchor().constraintEqualTo(root.topAnchor())};
        if (c.pinTrailing)
            constraints.push_back(label.trailingAnchor().constraintEqualTo(root.trailingAnchor()));
        // A negative wishedWidth means the row adds no width constraint.
        if (c.wishedWidth >= 0) {
            auto wish = label.widthAnchor().constraintEqualToConstant(c.wishedWidth);
            wish->setPriority(c.wishPriority);
            constraints.push_back(wish);
        }
        LayoutConstraint::activate(constraints);
        root.layout();
        EXPECT_NEAR(label.frame().size.width, c.expected, 1e-6) << c.name;
        EXPECT_NEAR(label.frame().size.height, 20, 1e-6) << c.name;
    }
}

TEST(LayoutEngine, IntrinsicSizeChangesAreReadAtTheNextPass) {
    TestItem root({0, 0, 300, 100}, true);
    TestItem label;
    label.intrinsic = {80, 20};
    root.add(label);
    LayoutConstraint::activate({label.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
                                label.topAnchor().constraintEqualTo(root.topAnchor())});
    root.layout();
    EXPECT_NEAR(label.frame().size.width, 80, 1e-6);
    // The new intrinsic size has no height metric, and only width is checked.
    label.intrinsic = {120, noIntrinsicMetric};
    // The pass is run from the label itself, not the root, and must read the new intrinsic width
    // of 120.
    label.layout();
    EXPECT_NEAR(label.frame().size.width, 120, 1e-6);
}

// A scroll view: its subviews' edge constraints describe the content area, whose size comes out of them.
TEST(LayoutEngine, ContentAreaSizeComesFromTheContent) {
    TestItem root({0, 0, 300, 200}, true);
    TestItem scroll;
    // contentArea makes layoutEdgesDefineContentSize return true for the scroll view.
    scroll.contentArea = true;
    TestItem content;
    TestItem b1, b2, b3;
    root.add(scroll);
    scroll.add(content);
    for (TestItem* b : {&b1, &b2, &b3})
        content.add(*b);
    // At priority 250 this width is optional, so the required content chain can make content wider
    // than the scroll view.
    auto contentWidth = content.widthAnchor().constraintEqualTo(scroll.widthAnchor());
    contentWidth->setPriority(250);
    Constraints constraints{
        scroll.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        scroll.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        scroll.topAnchor().constraintEqualTo(root.topAnchor()),
        scroll.bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        content.leadingAnchor().constraintEqualTo(scroll.leadingAnchor()),
        scroll.trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        content.topAnchor().constraintEqualTo(scroll.topAnchor()),
        scroll.bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        content.heightAnchor().constraintEqualTo(scroll.heightAnchor()),
        contentWidth,
        b1.leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        b2.leadingAnchor().constraintEqualTo(b1.trailingAnchor(), 12),
        b3.leadingAnchor().constraintEqualTo(b2.trailingAnchor(), 12),
        content.trailingAnchor().constraintEqualTo(b3.trailingAnchor()),
    };
    for (TestItem* b : {&b1, &b2, &b3}) {
        constraints.push_back(b->widthAnchor().constraintEqualToConstant(150));
        constraints.push_back(b->topAnchor().constraintEqualTo(content.topAnchor()));
        constraints.push_back(b->bottomAnchor().constraintEqualTo(content.bottomAnchor()));
    }
    LayoutConstraint::activate(constraints);
    root.layout();
    expectFrame(scroll, {0, 0, 300, 200});
    // Content width is 3 x 150 + 2 x 12 = 474, and b3 starts at 150 + 12 + 150 + 12 = 324. The
    // scroll view keeps its 300 frame, and the 474 goes to contentSize.
    expectFrame(content, {0, 0, 474, 200});
    expectFrame(b3, {324, 0, 150, 200});
    EXPECT_NEAR(scroll.contentSize.width, 474, 1e-6);
    EXPECT_NEAR(scroll.contentSize.height, 200, 1e-6);

    // Scrolling does not move content inside the content area.
    scroll.boundsOrigin = {100, 0};
    // An offset of 100 leaves the content frame at x 0.
    root.layout();
    expectFrame(content, {0, 0, 474, 200});

    // Narrow buttons: the priority-250 width lets the content fill the scroll view.
    for (TestItem* b : {&b1, &b2, &b3})
        for (auto& c : b->affectingConstraints())
            if (c->firstAttribute() == LayoutAttribute::width)
                c->setConstant(40);
    // With widths of 40, the required chain from b1's leading to b3's trailing fixes the content
    // width at 3 x 40 + 2 x 12 = 144, and contentSize follows it.
    root.layout();
    expectFrame(content, {0, 0, 144, 200});
    EXPECT_NEAR(scroll.contentSize.width, 144, 1e-6);
}

// Constraints made while views are still apart take effect once the views share a tree, and a view that moves
// to another superview is laid out relative to the new one.
TEST(LayoutEngine, ConstraintsWaitForTheirViewsToJoinATree) {
    TestItem root({0, 0, 300, 300}, true);
    TestItem card({40, 50, 200, 200}, true);
    TestItem badge, label;
    LayoutConstraint::activate({badge.widthAnchor().constraintEqualToConstant(20),
                                badge.heightAnchor().constraintEqualToConstant(20),
                                badge.leftAnchor().constraintEqualTo(label.rightAnchor(), 4),
                                badge.topAnchor().constraintEqualTo(label.topAnchor()),
                                label.widthAnchor().constraintEqualToConstant(60),
                                label.heightAnchor().constraintEqualToConstant(20)});
    // The pass runs on an item with no superview. badge and label share no tree yet, so badge
    // keeps its default frame.
    label.layout();
    EXPECT_EQ(badge.frame(), Rect()); // apart: nothing to relate yet
    root.add(card);
    card.add(label);
    card.add(badge);
    LayoutConstraint::activate({label.leftAnchor().constraintEqualTo(card.leftAnchor(), 10),
                                label.topAnchor().constraintEqualTo(card.topAnchor(), 10)});
    // label sits at 10,10 inside card. badge's left is label's right edge 10 + 60 + 4 = 74, and
    // its top follows the label's.
    root.layout();
    expectFrame(label, {10, 10, 60, 20});
    expectFrame(badge, {74, 10, 20, 20});
    // The card moves; frames relative to it stay, and a cross-tree pin to root follows.
    auto pin = badge.bottomAnchor().constraintEqualTo(root.bottomAnchor(), -100);
    pin->setPriority(500);
    pin->setActive(true);
    // card translates, so setFrame moves it directly; frames of its children are written relative
    // to card and do not change.
    card.setFrame({10, 20, 200, 200});
    root.layout();
    expectFrame(label, {10, 10, 60, 20});
    expectFrame(badge, {74, 10, 20, 20});
    card.setFrame({10, 160, 200, 200});
    root.layout();
    expectFrame(badge, {74, 10, 20, 20});
}

TEST(LayoutEngine, LeavingTheTreeDropsCrossingConstraintsAndDestroyedItemsAreForgotten) {
    TestItem root({0, 0, 300, 300}, true);
    TestItem container;
    root.add(container);
    auto outer = Constraints{container.leftAnchor().constraintEqualTo(root.leftAnchor(), 10),
                             container.topAnchor().constraintEqualTo(root.topAnchor(), 10),
                             container.widthAnchor().constraintEqualToConstant(100),
                             container.heightAnchor().constraintEqualToConstant(100)};
    LayoutConstraint::activate(outer);
    std::shared_ptr<LayoutConstraint> inner;
    {
        // leaf lives only in this block, so its destructor runs at the closing brace while
        // container and root remain.
        TestItem leaf;
        container.add(leaf);
        inner = leaf.widthAnchor().constraintEqualTo(container.widthAnchor(), 0.5);
        LayoutConstraint::activate({inner, leaf.leftAnchor().constraintEqualTo(container.leftAnchor())});
        root.layout();
        EXPECT_NEAR(leaf.frame().size.width, 50, 1e-6);
        // Both constraints given to leaf name it as first item, so exactly those two affect it.
        EXPECT_EQ(leaf.affectingConstraints().size(), 2u);
    }
    // The leaf is gone: its constraints are inactive and no longer name it.
    EXPECT_FALSE(inner->isActive());
    // Destroying the item clears it from the constraint, and a constraint without its item then
    // refuses activation.
    EXPECT_EQ(inner->firstItem(), nullptr);
    inner->setActive(true);
    EXPECT_FALSE(inner->isActive());
    root.layout();
    expectFrame(container, {10, 10, 100, 100});

    // Leaving the superitem deactivates the constraints that relate container to root. The width
    // and height constants have no second item and stay active, which the loop checks one by one.
    container.removeFromParent();
    for (const auto& c : outer)
        EXPECT_EQ(c->isActive(), c->secondItem() == nullptr) << c->description();
}

} // namespace
} // namespace quorbel::ui
