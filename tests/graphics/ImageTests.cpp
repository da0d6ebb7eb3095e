/*
 * Checks how Image builds pictures from raw bytes, how straight or ignored alpha becomes
 * premultiplied pixels, how scale and orientation change the size reported in points while the
 * pixels stay shared, and how EXIF orientation numbers map to ImageOrientation and back.
 */
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

namespace quorbel::graphics {
namespace {

TEST(GraphicsImage, CreateRefusesEmptyOversizedAndShortBuffers) {
    // 64 bytes is exactly one tightly packed 4 x 4 image, so each case below is refused for a
    // single reason.
    const std::vector<std::uint8_t> bytes(4 * 4 * 4, 7);
    struct Case {
        int width, height;
        std::size_t rowBytes, available;
    };
    // A stride of 12 is shorter than four 4-byte pixels. A stride of 20 needs 3 * 20 + 16 = 76
    // bytes for four rows, which is more than 64.
    for (const Case& c :
         {Case{0, 4, 0, 64}, Case{4, 0, 0, 64}, Case{-1, 4, 0, 64}, Case{Image::maxSide + 1, 1, 0, 64},
          Case{4, 4, 0, 63}, Case{4, 4, 12, 64}, Case{4, 4, 20, 64}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rowBytes " << c.rowBytes);
        EXPECT_EQ(Image::create(c.width, c.height, std::span(bytes).first(c.available), c.rowBytes), nullptr);
    }
    // The last row needs no padding after it.
    EXPECT_NE(Image::create(3, 4, bytes, 16), nullptr);
    // 2 x 2 pixels need 16 bytes, so 15 bytes are refused.
    EXPECT_EQ(Image::adopt(2, 2, std::vector<std::uint8_t>(15)), nullptr);
}

TEST(GraphicsImage, CreateConvertsAlphaFormatsAndDropsRowPadding) {
    // Two rows of one pixel, 8 bytes apart.
    const std::vector<std::uint8_t> bytes{200, 100, 50, 128, 9, 9, 9, 9, 255, 255, 255, 0, 9, 9, 9, 9};
    // Premultiplying 200, 100, 50 by 128/255 gives 100, 50, 25. The second pixel has alpha 0 and
    // becomes all zeros.
    auto straight = Image::create(1, 2, bytes, 8, AlphaFormat::straightLast);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->pixel(0, 0), (Rgba8{100, 50, 25, 128}));
    EXPECT_EQ(straight->pixel(0, 1), (Rgba8{0, 0, 0, 0}));
    EXPECT_FALSE(straight->isOpaque());

    // noneSkipLast ignores the fourth byte, so 255, 255, 255, 0 still gives opaque white.
    auto skip = Image::create(1, 2, bytes, 8, AlphaFormat::noneSkipLast);
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->pixel(0, 1), (Rgba8{255, 255, 255, 255}));
    EXPECT_TRUE(skip->isOpaque());

    // Un-premultiplying rounds back to the straight colour.
    EXPECT_EQ(straight->straightAlphaPixels()[0], 199);
    // 50 * 255 / 128 = 99.6 rounds to 100, and 100 * 255 / 128 = 199.2 gives 199.
    EXPECT_EQ(straight->straightAlphaPixels()[1], 100);
}

TEST(GraphicsImage, SizeIsInPointsAndTurnedByOrientation) {
    auto image = Image::filled(400, 300, {0, 0, 0, 255});
    ASSERT_NE(image, nullptr);
    struct Case {
        ImageOrientation orientation;
        Size size;
    };
    for (const Case& c :
         {Case{ImageOrientation::up, {200, 150}}, Case{ImageOrientation::down, {200, 150}},
          Case{ImageOrientation::upMirrored, {200, 150}}, Case{ImageOrientation::downMirrored, {200, 150}},
          Case{ImageOrientation::left, {150, 200}}, Case{ImageOrientation::right, {150, 200}},
          Case{ImageOrientation::leftMirrored, {150, 200}},
          Case{ImageOrientation::rightMirrored, {150, 200}}}) {
        // Scale 2 turns 400 x 300 pixels into 200 x 150 points. The four quarter-turn orientations
        // swap the sides, while width() stays in stored pixels.
        auto tagged = image->withScale(2)->withOrientation(c.orientation);
        EXPECT_EQ(tagged->size(), c.size) << rawValue(c.orientation);
        EXPECT_EQ(tagged->pixels().data(), image->pixels().data()) << "retagging must not copy pixels";
        EXPECT_EQ(tagged->width(), 400);
    }
}

TEST(GraphicsImageOrientation, ExifValuesMapBothWays) {
    const std::pair<int, ImageOrientation> table[] = {
        {1, ImageOrientation::up},
        {2, ImageOrientation::upMirrored},
        {3, ImageOrientation::down},
        {4, ImageOrientation::downMirrored},
        {5, ImageOrientation::leftMirrored},
        {6, ImageOrientation::right},
        {7, ImageOrientation::rightMirrored},
        {8, ImageOrientation::left},
    };
    for (auto [exif, orientation] : table) {
        EXPECT_EQ(imageOrientationFromExif(exif), orientation);
        EXPECT_EQ(exifValue(orientation), exif);
    }
    EXPECT_EQ(imageOrientationFromExif(0), std::nullopt);
    EXPECT_EQ(imageOrientationFromExif(9), std::nullopt);
    // Raw values number the orientations differently from EXIF: raw 3 is right where EXIF 3 is
    // down, and raw 8 gives no orientation.
    EXPECT_EQ(imageOrientationFromRaw(8), std::nullopt);
    EXPECT_EQ(imageOrientationFromRaw(3), ImageOrientation::right);
}

} // namespace
} // namespace quorbel::graphics
