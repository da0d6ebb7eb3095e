/*
 * Checks the image filters numerically. For the Gaussian blur it checks geometry, mass, symmetry
 * and edge width. For Lanczos scaling it uses flat, smooth, checkerboard, random and region
 * inputs, and it tests soft discs at zero and half feather. The helpers build a centred square,
 * sum one channel, and find the largest per-byte difference between two images of equal size.
 * Pixels are four bytes with alpha last, and several checks rely on colour never exceeding alpha.
 */
#include "platform/graphics/GaussianBlur.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Resample.h"
#include "platform/graphics/SoftDisc.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorbel::graphics {
namespace {

// A white opaque square of `inner` pixels centred in a transparent square of `outer` pixels.
std::shared_ptr<const Image> centredSquare(int outer, int inner) {
    // Zero bytes make every pixel transparent black. from = (outer - inner) / 2, so 45 and 41 give
    // a square over pixels 2 to 42.
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(outer) * outer, 0);
    const int from = (outer - inner) / 2;
    for (int y = from; y < from + inner; ++y)
        for (int x = from; x < from + inner; ++x)
            std::fill_n(pixels.begin() + 4 * (static_cast<std::ptrdiff_t>(y) * outer + x), 4, 255);
    return Image::adopt(outer, outer, std::move(pixels));
}

// Steps 4 bytes from the channel's offset, so channel 3 sums alpha.
double channelTotal(const Image& image, int channel) {
    double total = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < image.pixels().size(); i += 4)
        total += image.pixels()[i];
    return total;
}

int largestDifference(const Image& a, const Image& b) {
    int largest = 0;
    // Bytes promote to int before subtracting, so negative differences survive abs; b must have at
    // least as many bytes as a.
    for (std::size_t i = 0; i < a.pixels().size(); ++i)
        largest = std::max(largest, std::abs(a.pixels()[i] - b.pixels()[i]));
    return largest;
}

TEST(GraphicsGaussianBlur, GrowsByThreeSigmaKeepsMassAndSymmetry) {
    auto square = centredSquare(45, 41);
    // 0.8 and 2.5 use the true kernel, 12 the three-box stand-in.
    for (double sigma : {0.8, 2.5, 12.0}) {
        SCOPED_TRACE(sigma);
        // reach = ceil(3 sigma): 0.8 gives 3, 2.5 gives 8 and 12 gives 36. The result grows by
        // reach on each side, and its origin moves back by the same amount.
        const int reach = static_cast<int>(std::ceil(3 * sigma));
        const PlacedImage blurred = gaussianBlurred({square, 5, -2}, sigma);
        ASSERT_NE(blurred.image, nullptr);
        EXPECT_EQ(blurred.originX, 5 - reach);
        EXPECT_EQ(blurred.originY, -2 - reach);
        EXPECT_EQ(blurred.image->width(), 45 + 2 * reach);
        const double before = channelTotal(*square, 3);
        // Alpha mass may drift by at most 0.2 %.
        EXPECT_NEAR(channelTotal(*blurred.image, 3), before, before * 0.002);
        // Mirrors and a quarter turn must leave the blur of a centred square unchanged to within
        // one step.
        EXPECT_LE(largestDifference(*blurred.image, *flippedHorizontally(*blurred.image)), 1);
        EXPECT_LE(largestDifference(*blurred.image, *flippedVertically(*blurred.image)), 1);
        EXPECT_LE(largestDifference(*blurred.image, *rotatedQuarterTurns(*blurred.image, 1, true)), 1);
    }
    // Sigma 0 returns the very same image object and keeps the origin.
    const PlacedImage unchanged = gaussianBlurred({square, 3, 4}, 0);
    EXPECT_EQ(unchanged.image, square);
    EXPECT_EQ(unchanged.originX, 3);
}

TEST(GraphicsGaussianBlur, EdgeWidthFollowsSigma) {
    // Across a blurred step, the 16 % and 84 % levels lie 2 sigma apart.
    for (double sigma : {2.0, 6.0, 12.0}) {
        SCOPED_TRACE(sigma);
        auto block = Image::filled(120, 120, {255, 255, 255, 255});
        const PlacedImage blurred = gaussianBlurred({block, 0, 0}, sigma);
        // The middle row of the blurred opaque block; the scan covers the left half, where alpha
        // rises across the step.
        const int row = blurred.image->height() / 2;
        double low = -1, high = -1;
        for (int x = 1; x < blurred.image->width() / 2; ++x) {
            const double previous = blurred.image->pixel(x - 1, row).a,
                         current = blurred.image->pixel(x, row).a;
            // Linear interpolation between x - 1 and x: with previous 30, current 50 and level
            // 40.5, the crossing lies at x - 1 + 0.525.
            auto crossing = [&](double level) { return x - 1 + (level - previous) / (current - previous); };
            // Only the first pixel at or above each level sets that level's crossing.
            if (low < 0 && current >= 255 * 0.1587)
                low = crossing(255 * 0.1587);
            if (high < 0 && current >= 255 * 0.8413)
                high = crossing(255 * 0.8413);
        }
        // The tolerance is 0.1 sigma plus half a pixel: 0.7 for sigma 2 and 1.7 for sigma 12.
        EXPECT_NEAR(high - low, 2 * sigma, 0.1 * sigma + 0.5);
    }
}

TEST(GraphicsLanczos, FlatPicturesStayFlat) {
    struct Case {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    // Shrinking, enlarging, growing from a single pixel, a large reduction and a change along one
    // axis only. One colour is opaque and the other is translucent and premultiplied.
    for (const Case& k : {Case{37, 23, 10, 7}, Case{10, 7, 37, 23}, Case{1, 1, 5, 3},
                          Case{900, 700, 301, 203}, Case{5, 400, 5, 9}}) {
        for (Rgba8 colour : {Rgba8{17, 200, 90, 255}, Rgba8{100, 50, 25, 128}}) {
            auto scaled =
                lanczosScaled(*Image::filled(k.fromWidth, k.fromHeight, colour), k.toWidth, k.toHeight);
            ASSERT_NE(scaled, nullptr);
            ASSERT_EQ(scaled->width(), k.toWidth);
            // Exact equality: on a flat input the weights must sum to one with no rounding drift.
            for (int y = 0; y < k.toHeight; ++y)
                for (int x = 0; x < k.toWidth; ++x)
                    ASSERT_EQ(scaled->pixel(x, y), colour)
                        << k.fromWidth << "->" << k.toWidth << " at " << x << "," << y;
        }
    }
}

TEST(GraphicsLanczos, DownscaleMatchesBoxAverageAndDoesNotAlias) {
    // A smooth picture shrunk 4x agrees with averaging each 4x4 block.
    std::vector<std::uint8_t> smooth(4 * 64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = smooth.data() + 4 * (y * 64 + x);
            // Red follows a slow sine and green and blue are ramps, all smooth at the 4-pixel
            // scale of the reduction.
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0));
            p[1] = static_cast<std::uint8_t>(3 * y);
            p[2] = static_cast<std::uint8_t>(2 * x + y);
            p[3] = 255;
        }
    auto image = Image::adopt(64, 64, std::move(smooth));
    std::vector<std::uint8_t> box(4 * 16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) {
                int total = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        total += image->pixels()[4 * ((4 * y + dy) * 64 + 4 * x + dx) + c];
                // The sum of 16 bytes plus 8, divided by 16, rounds to the nearest value.
                box[4 * (y * 16 + x) + c] = static_cast<std::uint8_t>((total + 8) / 16);
            }
    auto reference = Image::adopt(16, 16, std::move(box));
    auto scaled = lanczosScaled(*image, 16, 16);
    EXPECT_LT(test::meanAbsoluteDifference(*scaled, *reference), 1.5);

    // A one-pixel checkerboard must come out as even grey, not as a moiré.
    std::vector<std::uint8_t> checker(4 * 96 * 96);
    // The comma keeps both statements in the inner loop: colour alternates 0 and 255 with x + y,
    // and alpha is 255.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            std::fill_n(checker.begin() + 4 * (y * 96 + x), 3, (x + y) % 2 ? 255 : 0),
                checker[4 * (y * 96 + x) + 3] = 255;
    // 96 to 25 is a factor of 3.84, so output samples cannot line up with the pattern; each output
    // must stay within 12 of mid grey.
    auto grey = lanczosScaled(*Image::adopt(96, 96, std::move(checker)), 25, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            EXPECT_NEAR(grey->pixel(x, y).r, 127.5, 12) << x << "," << y;
}

TEST(GraphicsLanczos, RingingNeverLeavesColourAboveAlpha) {
    // Translucent random pixels give sharp edges where Lanczos overshoot could push colour above
    // alpha, when shrinking to 13x17 and when enlarging to 97x71.
    auto sharp = test::randomImage(40, 40, 5, false);
    for (auto [w, h] : {std::pair{13, 17}, std::pair{97, 71}}) {
        auto scaled = lanczosScaled(*sharp, w, h);
        for (std::size_t i = 0; i < scaled->pixels().size(); i += 4)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(scaled->pixels()[i + c], scaled->pixels()[i + 3]);
    }
    std::vector<std::uint8_t> out(4);
    // A source view with no pixel data is refused with false.
    EXPECT_FALSE(lanczosScale({nullptr, 4, 4, 16}, {out.data(), 1, 1, 4}));
}

// Scaling only a region must give the same bytes as cropping that rectangle from the whole scaled
// image.
TEST(GraphicsLanczos, ARegionIsExactlyThatPartOfTheWholeScaledPicture) {
    auto source = test::randomImage(60, 40, 11, false);
    struct Case {
        const char* name;
        int scaledWidth, scaledHeight;
        PixelRect region;
    } cases[] = {
        {"enlarged, middle", 420, 280, {97, 51, 60, 40}},
        {"reduced, corner", 23, 17, {0, 9, 11, 8}},
        {"stretched one way, squeezed the other", 300, 13, {250, 0, 50, 13}},
        {"the whole", 90, 70, {0, 0, 90, 70}},
    };
    for (const auto& c : cases) {
        auto whole = lanczosScaled(*source, c.scaledWidth, c.scaledHeight);
        auto region = lanczosScaledRegion(*source, c.scaledWidth, c.scaledHeight, c.region);
        ASSERT_TRUE(whole && region) << c.name;
        EXPECT_EQ(test::wordsOf(*region), test::wordsOf(*cropped(*whole, c.region))) << c.name;
    }
    // A scaled picture past the largest bitmap still gives its regions; a region reaching out of it does not.
    auto far = lanczosScaledRegion(*source, 60 * 1000, 40 * 1000, {30000, 20000, 64, 64});
    ASSERT_TRUE(far);
    EXPECT_EQ(far->width(), 64);
    EXPECT_FALSE(lanczosScaledRegion(*source, 420, 280, {400, 0, 40, 10}));
    EXPECT_FALSE(lanczosScaledRegion(*source, maxScaledSide + 1, 10, {0, 0, 10, 10}));
}

TEST(GraphicsSoftDisc, FeatherZeroIsTheSharpDisc) {
    // With feather 0 the result must equal filledDisc exactly. A level of 0 gives black and 255
    // gives white, and the corners outside the disc are transparent.
    auto sharp = softDisc(30, 0, 0.0f, SoftDiscExtent::scaled);
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(test::wordsOf(*sharp), test::wordsOf(*filledDisc(30, 0)));
    EXPECT_EQ(sharp->pixel(15, 15), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(sharp->pixel(0, 0).a, 0);
    EXPECT_EQ(filledDisc(9, 255)->pixel(4, 4), (Rgba8{255, 255, 255, 255}));
    // A zero side gives no image.
    EXPECT_EQ(softDisc(0, 0, 0.5f, SoftDiscExtent::scaled), nullptr);
}

TEST(GraphicsSoftDisc, FeatheredDiscFollowsTheFilterExtents) {
    // side 40, feather 0.5: sigma 10, reach 30, blurred extent (-30, -30, 100, 100), scale 40 / 70.
    auto scaled = softDisc(40, 255, 0.5f, SoftDiscExtent::scaled);
    ASSERT_NE(scaled, nullptr);
    // The 100-pixel blurred extent times 40 / 70 is 57.1, so 57.
    EXPECT_EQ(scaled->width(), 57);
    EXPECT_EQ(scaled->height(), 57);
    EXPECT_LE(largestDifference(*scaled, *flippedHorizontally(*scaled)), 1);
    EXPECT_GT(scaled->pixel(28, 28).a, 150);
    EXPECT_EQ(scaled->pixel(0, 0).a, 0);
    // Premultiplied white: red equals alpha at the centre.
    EXPECT_EQ(scaled->pixel(28, 28).r, scaled->pixel(28, 28).a);
    test::saveSnapshot(*scaled, "soft-disc-scaled.png");

    // The blurred extent keeps the full 100x100 size.
    auto placed = softDisc(40, 0, 0.5f, SoftDiscExtent::blurred);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->width(), 100);
    EXPECT_EQ(placed->height(), 100);
    // The alpha-weighted mean position must lie left of x 45 and past row 55, away from the
    // extent's centre.
    double mass = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double alpha = placed->pixel(x, y).a;
            mass += alpha, sumX += alpha * x, sumY += alpha * y;
        }
    EXPECT_LT(sumX / mass, 45); // left
    EXPECT_GT(sumY / mass, 55); // bottom
    test::saveSnapshot(*placed, "soft-disc-blurred-extent.png");
}

} // namespace
} // namespace quorbel::graphics
