/*
 * Exercises the image transform helpers on a 3x2 picture of six distinct opaque words, so each
 * expected vector shows where every source pixel went. Quarter turns, flips, crops, fit scaling,
 * nearest doubling, affine drawing onto a canvas and transform composition are each checked. Most
 * checks compare exact words; the largest enlargement uses a small tolerance.
 */
#include "platform/graphics/ImageTransform.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <numbers>

namespace quorbel::graphics {
namespace {

//   a b c
//   d e f
constexpr std::uint32_t a = 0x010000ff, b = 0x020000ff, c = 0x030000ff, d = 0x040000ff, e = 0x050000ff,
                        f = 0x060000ff;

// Turns are taken modulo four, so -1 matches 3 and 5 matches 1, and odd turns swap width and
// height. The mirror reverses each row after turning: one turn gives rows d a, e b, f c, and
// mirroring them gives a d, b e, c f.
TEST(GraphicsRotate, QuarterTurnsClockwiseThenMirror) {
    auto image = test::imageFromWords(3, 2, {a, b, c, d, e, f});
    struct Case {
        int turns;
        bool mirror;
        int width;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {0, false, 3, {a, b, c, d, e, f}},  {1, false, 2, {d, a, e, b, f, c}},
        {2, false, 3, {f, e, d, c, b, a}},  {3, false, 2, {c, f, b, e, a, d}},
        {-1, false, 2, {c, f, b, e, a, d}}, {5, false, 2, {d, a, e, b, f, c}},
        {0, true, 3, {c, b, a, f, e, d}},   {1, true, 2, {a, d, b, e, c, f}},
        {2, true, 3, {d, e, f, a, b, c}},
    };
    for (const Case& k : cases) {
        auto turned = rotatedQuarterTurns(*image, k.turns, k.mirror);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->width(), k.width) << k.turns << " " << k.mirror;
        EXPECT_EQ(test::wordsOf(*turned), k.expected) << k.turns << " " << k.mirror;
    }
    // These equal the mirrored cases with zero and two turns.
    EXPECT_EQ(test::wordsOf(*flippedHorizontally(*image)), (std::vector<std::uint32_t>{c, b, a, f, e, d}));
    EXPECT_EQ(test::wordsOf(*flippedVertically(*image)), (std::vector<std::uint32_t>{d, e, f, a, b, c}));
}

TEST(GraphicsCrop, ClampsToTheBitmapAndRefusesEmptyResults) {
    // The orientation tag is set to show that cropping works on stored pixels and keeps the tag.
    auto image = test::imageFromWords(3, 2, {a, b, c, d, e, f})->withOrientation(ImageOrientation::down);
    struct Case {
        PixelRect rect;
        std::vector<std::uint32_t> expected; // empty: no image
    };
    // Rects are x, y, width, height and are clipped to 3x2. {-5, 1, 7, 9} covers columns -5 to 1
    // and rows 1 to 9, which clips to columns 0..1 of row 1, giving d e. The last four start at
    // the right edge, have no width, have a negative width, or lie fully outside.
    const Case cases[] = {
        {{0, 0, 3, 2}, {a, b, c, d, e, f}},
        {{1, 0, 2, 2}, {b, c, e, f}},
        {{-5, 1, 7, 9}, {d, e}},
        {{-5, 1, 9, 9}, {d, e, f}},
        {{2, -1, 1, 2}, {c}},
        {{3, 0, 1, 1}, {}},
        {{0, 0, 0, 2}, {}},
        {{1, 1, -1, 1}, {}},
        {{-4, -4, 2, 2}, {}},
    };
    for (const Case& k : cases) {
        auto part = cropped(*image, k.rect);
        const auto message = testing::Message()
                             << k.rect.x << "," << k.rect.y << " " << k.rect.width << "x" << k.rect.height;
        if (k.expected.empty()) {
            EXPECT_EQ(part, nullptr) << message;
            continue;
        }
        ASSERT_NE(part, nullptr) << message;
        EXPECT_EQ(test::wordsOf(*part), k.expected) << message;
        EXPECT_EQ(part->orientation(), ImageOrientation::down);
    }
}

TEST(GraphicsScale, FitKeepsAspectAndEnlargesSmallImages) {
    struct Case {
        int width, height, maxWidth, maxHeight, expectedWidth, expectedHeight;
    };
    // Each case scales by the smaller of the two box ratios, never below one pixel. 4000x3000 in
    // 1080x1080 uses 0.27 for 1080x810, and 500x250 grows by 2.16. 300x900 in 1000x600 uses 2/3
    // for 200x600, and 7x3 into a width of 1 gives 1x1.
    for (const Case& k : {Case{4000, 3000, 1080, 1080, 1080, 810}, Case{500, 250, 1080, 1080, 1080, 540},
                          Case{300, 900, 1000, 600, 200, 600}, Case{7, 3, 1, 1000, 1, 1}}) {
        auto source = Image::filled(k.width, k.height, {0, 80, 160, 255});
        for (auto quality : {Interpolation::high, Interpolation::low}) {
            auto fitted = scaledToFit(*source, k.maxWidth, k.maxHeight, quality);
            ASSERT_NE(fitted, nullptr);
            EXPECT_EQ(fitted->width(), k.expectedWidth) << k.width << "x" << k.height;
            EXPECT_EQ(fitted->height(), k.expectedHeight) << k.width << "x" << k.height;
            // The source is one solid colour, so either interpolation must reproduce it exactly at
            // the centre.
            EXPECT_EQ(fitted->pixel(fitted->width() / 2, fitted->height() / 2), (Rgba8{0, 80, 160, 255}));
        }
    }
    auto source = Image::filled(10, 10, {});
    EXPECT_EQ(scaledToFit(*source, 0, 10), nullptr);
    EXPECT_EQ(scaledToSize(*source, 10, 0), nullptr);
    EXPECT_EQ(scaledToSize(*source, Image::maxSide + 1, 10), nullptr);
}

TEST(GraphicsDraw, NearestDoublingRepeatsPixels) {
    auto image = test::imageFromWords(2, 1, {a, b});
    // With no interpolation, doubling both sides copies each pixel into a 2x2 block.
    auto doubled = scaledToSize(*image, 4, 2, Interpolation::none);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(test::wordsOf(*doubled), (std::vector<std::uint32_t>{a, a, b, b, a, a, b, b}));
}

TEST(GraphicsDraw, RotationAboutTheCentreMatchesAQuarterTurn) {
    // The rotate-about-centre recipe of an image context (translate, rotate, draw at -w/2, -h/2).
    auto image = test::asymmetricImage(20, 10);
    // The first step moves the 20x10 picture's centre to the origin and the rotation turns it. The
    // last step puts the centre at the middle of the 10x20 canvas; then() applies steps in the
    // order written.
    const auto t = AffineTransform::translation(-10, -5)
                       .then(AffineTransform::rotation(std::numbers::pi / 2))
                       .then(AffineTransform::translation(5, 10));
    auto drawn = drawImage(*image, 10, 20, t, Interpolation::none);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(test::wordsOf(*drawn), test::wordsOf(*rotatedQuarterTurns(*image, 1, false)));
}

TEST(GraphicsDraw, InRectLeavesTheRestTransparentOrBlack) {
    auto image = Image::filled(4, 4, {200, 100, 0, 255});
    for (bool opaque : {false, true}) {
        auto canvas = drawImageInRect(*image, 10, 6, Rect{2, 1, 5, 3}, Interpolation::high, opaque);
        ASSERT_NE(canvas, nullptr);
        const Rgba8 outside = opaque ? Rgba8{0, 0, 0, 255} : Rgba8{};
        // The rect covers columns 2..6 and rows 1..3, so (7, 2) and (6, 4) are the first pixels
        // past its right and bottom edges.
        EXPECT_EQ(canvas->pixel(0, 0), outside);
        EXPECT_EQ(canvas->pixel(7, 2), outside);
        EXPECT_EQ(canvas->pixel(2, 1), (Rgba8{200, 100, 0, 255}));
        EXPECT_EQ(canvas->pixel(6, 3), (Rgba8{200, 100, 0, 255}));
        EXPECT_EQ(canvas->pixel(6, 4), outside);
    }
    // A half-transparent source blends over what is below.
    auto glass = Image::filled(2, 2, {0, 0, 100, 128});
    auto over = drawImageInRect(*glass, 2, 2, Rect{0, 0, 2, 2}, Interpolation::low, true);
    // Premultiplied blue 100 at alpha 128 over opaque black keeps blue 100 and fills alpha to 255.
    EXPECT_EQ(over->pixel(1, 1), (Rgba8{0, 0, 100, 255}));
    // A zero-width canvas yields no image.
    EXPECT_EQ(drawImageInRect(*glass, 0, 2, Rect{0, 0, 2, 2}, Interpolation::low), nullptr);
}

TEST(GraphicsDraw, HighQualityScalingDrawsOnlyWhatLandsOnTheCanvas) {
    auto image = test::asymmetricImage(30, 20);
    // 10x enlarged and moved so the canvas shows an inner part; mirrored draws show the mirrored part.
    auto whole = scaledToSize(*image, 300, 200, Interpolation::high);
    ASSERT_TRUE(whole);
    auto inner =
        drawImage(*image, 50, 40, AffineTransform{10, 0, 0, 10, -120, -70}, Interpolation::high, true);
    ASSERT_TRUE(inner);
    EXPECT_EQ(test::wordsOf(*inner), test::wordsOf(*cropped(*whole, {120, 70, 50, 40})));
    auto mirrored =
        drawImage(*image, 50, 40, AffineTransform{-10, 0, 0, -10, 170, 110}, Interpolation::high, true);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(test::wordsOf(*mirrored), test::wordsOf(*rotatedQuarterTurns(*inner, 2, false)));
    // Partly off the canvas: the rest stays black.
    auto edge = drawImage(*image, 50, 40, AffineTransform{10, 0, 0, 10, 20, -70}, Interpolation::high, true);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixel(19, 5), (Rgba8{0, 0, 0, 255}));
    // The picture starts at canvas column 20, and canvas row 5 is enlarged row 75.
    EXPECT_EQ(edge->pixel(20, 5), whole->pixel(0, 75));
    // Enlarged past the largest bitmap, the visible part is still drawn.
    // Canvas pixel (10, 10) lands on the centre of the picture's pixel (15, 10).
    auto huge =
        drawImage(*image, 40, 40, AffineTransform{2000, 0, 0, 2000, -30990, -20990}, Interpolation::high);
    ASSERT_TRUE(huge);
    const auto shown = huge->pixel(10, 10), expected = image->pixel(15, 10);
    EXPECT_NEAR(shown.r, expected.r, 2);
    EXPECT_NEAR(shown.g, expected.g, 2);
    EXPECT_NEAR(shown.b, expected.b, 2);
}

TEST(GraphicsDraw, AffineHelpersConcatenateInDrawingOrder) {
    // Context style: translate then scale means points are scaled first, then moved.
    const auto t = AffineTransform::identity().translatedBy(10, 0).scaledBy(2, 3);
    double x = 0, y = 0;
    t.apply(1, 1, x, y);
    // (1, 1) is scaled to (2, 3), then moved by 10 in x to (12, 3); the inverse takes it back.
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 3);
    double bx = 0, by = 0;
    t.inverted().apply(x, y, bx, by);
    EXPECT_DOUBLE_EQ(bx, 1);
    EXPECT_DOUBLE_EQ(by, 1);
}

} // namespace
} // namespace quorbel::graphics
