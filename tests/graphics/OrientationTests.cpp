#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <string>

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

// Camera photos saved with each of the eight EXIF orientations: every one reports its orientation and
// upright size, and turned upright shows the same picture as the untagged one. Each file was compressed on
// its own, so the right turn agrees at about 23 dB; every wrong turn or mirror stays under 14 dB.
TEST(GraphicsFixedOrientation, PhotosTaggedWithEachExifOrientationLookTheSameUpright) {
    struct Kind {
        const char* name;
        Size upright;
    };
    for (const Kind kind : {Kind{"landscape", {600, 450}}, Kind{"portrait", {450, 600}}}) {
        const auto file = [&](int exif) {
            return test::fixture("photos/orientation/" + std::string(kind.name) + "_" + std::to_string(exif) +
                                 ".jpg");
        };
        const auto reference = imageWithContentsOfFile(file(1));
        ASSERT_NE(reference, nullptr) << "fixture missing: " << file(1);
        ASSERT_EQ(reference->orientation(), ImageOrientation::up);
        for (int exif = 2; exif <= 8; ++exif) {
            SCOPED_TRACE(file(exif).filename().string());
            const auto decoded = imageWithContentsOfFile(file(exif));
            ASSERT_NE(decoded, nullptr) << "fixture missing or unreadable";
            EXPECT_EQ(decoded->orientation(), *imageOrientationFromExif(exif));
            EXPECT_EQ(decoded->size(), kind.upright);
            const auto turned = fixedOrientation(decoded);
            ASSERT_EQ(turned->size(), kind.upright);
            EXPECT_GT(test::psnr(*turned, *reference), 20);
            if (exif == 6)
                test::saveSnapshot(*turned, std::string(kind.name) + "-6-upright.png");
        }
    }
}

} // namespace
} // namespace quorbel::graphics
