#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorbel::graphics {
namespace {

// Stored 3 x 2 pixels
//   a b c
//   d e f
// and what each orientation shows upright.
constexpr std::uint32_t a = 0x010000ff, b = 0x020000ff, c = 0x030000ff, d = 0x040000ff, e = 0x050000ff,
                        f = 0x060000ff;

TEST(GraphicsFixedOrientation, TurnsEachOrientationUpright) {
    auto stored = test::imageFromWords(3, 2, {a, b, c, d, e, f});
    struct Case {
        ImageOrientation orientation;
        int width, height;
        std::vector<std::uint32_t> upright;
    };
    const Case cases[] = {
        {ImageOrientation::upMirrored, 3, 2, {c, b, a, f, e, d}},
        {ImageOrientation::down, 3, 2, {f, e, d, c, b, a}},
        {ImageOrientation::downMirrored, 3, 2, {d, e, f, a, b, c}},
        {ImageOrientation::leftMirrored, 2, 3, {a, d, b, e, c, f}},
        {ImageOrientation::right, 2, 3, {d, a, e, b, f, c}},
        {ImageOrientation::rightMirrored, 2, 3, {f, c, e, b, d, a}},
        {ImageOrientation::left, 2, 3, {c, f, b, e, a, d}},
    };
    for (const Case& k : cases) {
        auto upright = fixedOrientation(stored->withScale(2)->withOrientation(k.orientation));
        ASSERT_NE(upright, nullptr);
        EXPECT_EQ(upright->orientation(), ImageOrientation::up);
        EXPECT_EQ(upright->width(), k.width) << rawValue(k.orientation);
        EXPECT_EQ(upright->height(), k.height) << rawValue(k.orientation);
        EXPECT_EQ(upright->scale(), 2);
        EXPECT_EQ(test::wordsOf(*upright), k.upright) << rawValue(k.orientation);
    }
}

TEST(GraphicsFixedOrientation, UpIsTheSameObjectAndRightPhotoKeepsReportedSize) {
    auto up = test::asymmetricImage(4, 3);
    EXPECT_EQ(fixedOrientation(up), up);
    EXPECT_EQ(fixedOrientation(nullptr), nullptr);

    auto photo = Image::filled(4000, 3000, {10, 20, 30, 255})->withOrientation(ImageOrientation::right);
    ASSERT_EQ(photo->size(), (Size{3000, 4000}));
    auto upright = fixedOrientation(photo);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->width(), 3000);
    EXPECT_EQ(upright->height(), 4000);
}

// A little-endian EXIF block with two IFD0 entries, the Orientation tag second.
std::vector<std::uint8_t> app1WithOrientation(int orientation) {
    const std::vector<std::uint8_t> payload{
        'E',  'x',  'i', 'f', 0, 0,       //
        'I',  'I',  42,  0,   8, 0, 0, 0, // TIFF header, IFD0 at 8
        2,    0,                          // two entries
        0x0f, 0x01, 2,   0,   4, 0, 0, 0, 'Q',
        'b',  'l',  0, // Make, ASCII "Qbl"
        0x12, 0x01, 3,   0,   1, 0, 0, 0, static_cast<std::uint8_t>(orientation),
        0,    0,    0,      // Orientation
        0,    0,    0,   0, // no next IFD
    };
    std::vector<std::uint8_t> segment{0xff, 0xe1, 0, static_cast<std::uint8_t>(payload.size() + 2)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

// The stored bitmap that shows `upright` when tagged with `orientation`.
std::shared_ptr<const Image> storedFor(const Image& upright, ImageOrientation orientation) {
    const bool swap = swapsWidthAndHeight(orientation);
    const int w = swap ? upright.height() : upright.width(), h = swap ? upright.width() : upright.height();
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(w) * h);
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            const auto s = storedPixelFor(orientation, x, y, w, h);
            const Rgba8 p = upright.pixel(x, y);
            std::uint8_t* out = pixels.data() + 4 * (static_cast<std::size_t>(s.y) * w + s.x);
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    }
    return Image::adopt(w, h, std::move(pixels));
}

TEST(GraphicsFixedOrientation, PhotosTaggedWithEachExifOrientationLookTheSameUpright) {
    auto upright = fixedOrientation(imageWithContentsOfFile(test::fixture("photos/Canon_40D.jpg")));
    ASSERT_NE(upright, nullptr);
    for (int exif = 1; exif <= 8; ++exif) {
        const auto orientation = *imageOrientationFromExif(exif);
        auto plain = *jpegData(*storedFor(*upright, orientation), 0.95);
        const auto segment = app1WithOrientation(exif);
        plain.insert(plain.begin() + 2, segment.begin(), segment.end());
        std::ofstream(test::outputFile("orientation-" + std::to_string(exif) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));

        auto decoded = imageWithData(plain);
        ASSERT_NE(decoded, nullptr) << exif;
        EXPECT_EQ(decoded->orientation(), orientation) << exif;
        EXPECT_EQ(decoded->size(), (Size{100, 68})) << exif;
        auto turned = fixedOrientation(decoded);
        ASSERT_EQ(turned->width(), 100);
        ASSERT_EQ(turned->height(), 68);
        EXPECT_GT(test::psnr(*turned, *upright), 30) << exif;
        if (exif == 6)
            test::saveSnapshot(*turned, "orientation-6-upright.png");
    }
}

} // namespace
} // namespace quorbel::graphics
