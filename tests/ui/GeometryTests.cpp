/*
 * Pure value tests, with no window or clock, for AffineTransform composition and inversion, Rect
 * containment and set operations, BezierPath hit testing, and Screen::parse. Each expected value
 * comes from hand arithmetic on the inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace quorbel::ui {
namespace {

// The tolerance absorbs rounding from M_PI / 2, whose cosine is not exactly zero in floating
// point.
void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(UiAffineTransform, CompositionOrderMatchesCoreGraphics) {
    struct Case {
        const char* name;
        AffineTransform t;
        Point in, out;
    };
    using T = AffineTransform;
    const Case cases[] = {
        // concatenating applies the receiver first: x' = 0.9x - 250.
        {"scale then translate", T::scale(0.9).concatenating(T::translation(-250, 0)), {100, 10}, {-160, 9}},
        // translatedBy acts in the already scaled space: x' = 0.9(x - 250).
        {"translatedBy after scale", T::scale(0.9).translatedBy(-250, 0), {100, 10}, {-135, 9}},
        {"scaledBy after translation", T::translation(10, 20).scaledBy(2, 3), {1, 1}, {12, 23}},
        // A positive angle turns +x toward +y (clockwise on a y-down screen).
        {"rotation sign", T::rotation(M_PI / 2), {1, 0}, {0, 1}},
        {"rotatedBy after translation", T::translation(5, 0).rotatedBy(M_PI / 2), {1, 0}, {5, 1}},
        {"identity", T::identity(), {3, 4}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoint(c.t.apply(c.in), c.out);
    }
}

TEST(UiAffineTransform, InvertedUndoesAndSingularGivesIdentity) {
    auto t = AffineTransform::rotation(0.7).scaledBy(2, 0.5).translatedBy(13, -4);
    expectPoint(t.inverted().apply(t.apply({7, 9})), {7, 9});
    // Scaling x by 0 cannot be undone, and the expected result in that case is identity rather
    // than infinities.
    EXPECT_TRUE(AffineTransform::scale(0, 1).inverted().isIdentity());
}

TEST(UiRect, HalfOpenContainmentIntersectionAndUnion) {
    Rect r{10, 10, 20, 20};
    // The rect spans x and y from 10 up to 30 with the far edge excluded, so (10, 10) is inside
    // and (30, 20) is not.
    EXPECT_TRUE(r.contains({10, 10}));
    EXPECT_FALSE(r.contains({30, 20}));
    // The overlap runs from x 20 to 30 and y 10 to 15, which gives (20, 10, 10, 5).
    EXPECT_EQ(r.intersection({20, 0, 100, 15}), Rect(20, 10, 10, 5));
    EXPECT_TRUE(r.intersection({40, 40, 5, 5}).isEmpty());
    EXPECT_EQ(r.unionWith({0, 0, 5, 5}), Rect(0, 0, 30, 30));
    // A quarter turn swaps the sides, so a 10x20 rect becomes 20 wide.
    EXPECT_EQ(AffineTransform::rotation(M_PI / 2).applyToRect({0, 0, 10, 20}).size.width, 20);
}

TEST(UiBezierPath, ShapesContainTheirInsideOnly) {
    auto rounded = BezierPath::roundedRect({0, 0, 100, 50}, 20);
    EXPECT_TRUE(rounded.contains({50, 25}));
    // With a radius of 20 the corner arc leaves (1, 1) outside, while (20, 1) is where the
    // straight top edge begins.
    EXPECT_FALSE(rounded.contains({1, 1})); // cut off by the corner
    EXPECT_TRUE(rounded.contains({20, 1}));
    auto topOnly =
        BezierPath::roundedRect({0, 0, 100, 50}, BezierPath::topLeft | BezierPath::topRight, {13, 13});
    EXPECT_FALSE(topOnly.contains({1, 1}));
    EXPECT_TRUE(topOnly.contains({1, 49})); // bottom corners stay square
    auto oval = BezierPath::ovalIn({0, 0, 100, 100});
    EXPECT_TRUE(oval.contains({50, 50}));
    // (5, 5) is about 63.6 from the centre (50, 50), beyond the radius of 50.
    EXPECT_FALSE(oval.contains({5, 5}));
    auto triangle = BezierPath::polygon({{0, 0}, {100, 0}, {0, 100}});
    EXPECT_TRUE(triangle.contains({10, 10}));
    // The hypotenuse is x + y = 100; (90, 90) lies beyond it.
    EXPECT_FALSE(triangle.contains({90, 90}));
    EXPECT_NEAR(oval.bounds().size.width, 100, 1e-6);
}

// The format is width x height, then an optional @scale; the native width is 390 × 3 = 1170, and a
// missing scale means 1. The rejected strings cover missing parts, zero or negative sizes, a zero
// scale and trailing text.
TEST(UiScreen, ParsesSizeAndScale) {
    auto s = Screen::parse("390x844@3");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bounds(), Rect(0, 0, 390, 844));
    EXPECT_EQ(s->scale(), 3);
    EXPECT_EQ(s->nativeBounds().size.width, 1170);
    EXPECT_EQ(Screen::parse("320x480")->scale(), 1);
    for (const char* bad : {"", "x", "390x", "390x844@", "0x10@1", "10x10@0", "-5x10@2", "10x10@2junk"}) {
        EXPECT_FALSE(Screen::parse(bad)) << bad;
    }
}

} // namespace
} // namespace quorbel::ui
