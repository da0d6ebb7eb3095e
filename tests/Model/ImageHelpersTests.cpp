// Picture preparation: upright orientation, rotation with mirroring, scaling to fit.
#include "ModelTestSupport.h"

#include "Model/ImageHelpers.h"
#include "platform/graphics/ImageOrientation.h"

#include <gtest/gtest.h>

using namespace modeltest;
using quorbel::graphics::Image;
using quorbel::graphics::ImageOrientation;
using quorbel::graphics::Rgba8;

namespace {

// w x h pixels, each with red = x and green = y, so every pixel says where it came from.
std::shared_ptr<const Image> coordinates(int w, int h, ImageOrientation orientation = ImageOrientation::up) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red holds x and green holds y, cast to a byte, so coordinates stay readable only
            // while sizes stay under 256; the tests here use at most 20.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
        }
    }
    // The pixel vector is moved into the image along with the orientation tag, which
    // fixedOrientation reads below.
    return Image::adopt(w, h, std::move(pixels), 1.0, orientation);
}

// Expected value of a destination pixel that was copied from source pixel (x, y) of a coordinates
// image.
Rgba8 at(int x, int y) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255};
}

TEST(ModelImageHelpers, ScaledToFitTable) {
    struct Case {
        int w, h;
        double maxW, maxH;
        int outW, outH;
    };
    // Each case keeps the aspect ratio and lets the tighter bound win: 4000x3000 into 1080 scales
    // by 0.27 to 1080x810, 500x250 is enlarged by 2.16 to 1080x540, and 100x100 into 50x80 stops
    // at 50x50 because width is tighter.
    const Case cases[] = {{4000, 3000, 1080, 1080, 1080, 810},
                          {500, 250, 1080, 1080, 1080, 540},
                          {3000, 4000, 1920, 1920, 1440, 1920},
                          {100, 100, 50, 80, 50, 50}};
    for (const auto& c : cases) {
        auto result = scaledToFit(Image::filled(c.w, c.h, {9, 9, 9, 255}), c.maxW, c.maxH, true);
        ASSERT_TRUE(result);
        EXPECT_EQ(std::pair(result->width(), result->height()), std::pair(c.outW, c.outH))
            << c.w << "x" << c.h;
    }
    EXPECT_FALSE(scaledToFit(nullptr, 10, 10, true));
    EXPECT_FALSE(scaledToFit(Image::filled(10, 10, {}), 0, 10, true)); // nothing left to draw
}

TEST(ModelImageHelpers, RotatedTurnsClockwiseAndMirroredHalfTurnFlipsVertically) {
    auto source = coordinates(20, 10);
    auto quarter = rotated(source, 90, false);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(std::pair(quarter->width(), quarter->height()), std::pair(10, 20));
    EXPECT_EQ(quarter->pixel(9, 0), at(0, 0)); // the top-left corner moves to the top-right
    // The bottom-left target pixel comes from the source's bottom-right corner, (19, 9), which
    // confirms a clockwise quarter turn.
    EXPECT_EQ(quarter->pixel(0, 19), at(19, 9));

    auto flipped = rotated(source, 180, true);
    ASSERT_TRUE(flipped);
    EXPECT_EQ(std::pair(flipped->width(), flipped->height()), std::pair(20, 10));
    // A half turn sends (x, y) to (19 - x, 9 - y), and mirroring then undoes the horizontal part,
    // so only y is reflected.
    for (auto [x, y] : {std::pair(0, 0), std::pair(19, 0), std::pair(5, 9), std::pair(13, 4)}) {
        EXPECT_EQ(flipped->pixel(x, y), at(x, 9 - y)) << x << "," << y;
    }
    EXPECT_FALSE(rotated(nullptr, 90, false));
}

TEST(ModelImageHelpers, FixedOrientationRedrawsUpright) {
    auto up = coordinates(4, 3);
    EXPECT_EQ(fixedOrientation(up), up); // already upright: the same object

    // Stored 4 x 3, shown turned a quarter clockwise: the upright image is 3 x 4.
    auto right = fixedOrientation(coordinates(4, 3, ImageOrientation::right));
    ASSERT_TRUE(right);
    EXPECT_EQ(std::pair(right->width(), right->height()), std::pair(3, 4));
    // As in the quarter turn above, source (0, 0) ends at the top-right of the 3-wide result and
    // source (3, 2) at its bottom-left.
    EXPECT_EQ(right->pixel(2, 0), at(0, 0));
    EXPECT_EQ(right->pixel(0, 3), at(3, 2));

    auto mirrored = fixedOrientation(coordinates(4, 3, ImageOrientation::upMirrored));
    ASSERT_TRUE(mirrored);
    // A mirrored tag reflects x only, to 3 - x on the 4-pixel width, with y unchanged, and the
    // result carries the up tag.
    EXPECT_EQ(mirrored->pixel(0, 0), at(3, 0));
    EXPECT_EQ(mirrored->pixel(3, 2), at(0, 2));
    EXPECT_EQ(mirrored->orientation(), ImageOrientation::up);
}

} // namespace
