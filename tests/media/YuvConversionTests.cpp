// BGRA → YUV 4:2:0 for the encoder: BT.709 limited range, the same picture whatever the number of threads,
// and a reused frame that always holds the latest picture.
#include <gtest/gtest.h>

#include "platform/media/H264Encoder.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace quorbel::media {
namespace {

// A BGRA picture with an explicit row stride, so tests can hand the converter rows longer than
// width·4.
struct Picture {
    int width;
    int height;
    std::size_t bytesPerRow;
    std::vector<std::uint8_t> bgra;
};

Picture uniform(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // Twelve extra bytes per row make the stride differ from width·4, so the converter must follow
    // bytesPerRow; the padding stays zero.
    Picture p{width, height, std::size_t(width) * 4 + 12, {}};
    p.bgra.resize(p.bytesPerRow * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.bgra[y * p.bytesPerRow + x * 4];
            px[0] = b, px[1] = g, px[2] = r, px[3] = 255;
        }
    return p;
}

// Tightly packed random bytes, alpha included; mt19937 is deterministic, so the same seed always
// gives the same picture.
Picture noise(int width, int height, unsigned seed) {
    Picture p{width, height, std::size_t(width) * 4, {}};
    p.bgra.resize(p.bytesPerRow * height);
    std::mt19937 random(seed);
    for (auto& byte : p.bgra)
        byte = std::uint8_t(random());
    return p;
}

// The three planes, row by row without the stride padding.
std::vector<std::vector<std::uint8_t>> planes(const YuvFrame& frame) {
    // The chroma planes are half the frame's width and height. With the even padded sides checked
    // below, 34x18 gives 17x9 chroma and no sample is lost.
    const AVFrame* f = frame.get();
    std::vector<std::vector<std::uint8_t>> result(3);
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? f->width / 2 : f->width;
        const int height = plane ? f->height / 2 : f->height;
        for (int y = 0; y < height; ++y) {
            // linesize can exceed the visible width, so rows are copied one by one and stride
            // padding never enters a comparison.
            const std::uint8_t* row = f->data[plane] + std::size_t(y) * f->linesize[plane];
            result[plane].insert(result[plane].end(), row, row + width);
        }
    }
    return result;
}

TEST(YuvConversion, ColoursFollowBt709LimitedRange) {
    struct Case {
        const char* name;
        std::uint8_t b, g, r;
        int y, u, v; // Y = 16 + 219·(0.2126 R + 0.7152 G + 0.0722 B), chroma 128 + 224·(difference / scale)
    };
    // Worked example for red: Y = 16 + 219·0.2126 ≈ 62.6, which rounds to 63. Grey-level colours
    // (white, black) keep both chroma values at 128.
    const Case cases[] = {{"white", 255, 255, 255, 235, 128, 128},
                          {"black", 0, 0, 0, 16, 128, 128},
                          {"red", 0, 0, 255, 63, 102, 240},
                          {"green", 0, 255, 0, 173, 42, 26},
                          {"blue", 255, 0, 0, 32, 240, 118}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = uniform(33, 17, c.b, c.g, c.r); // odd sides: padded to even
        // The last argument is the number of threads, as the next test's 1 against 4 uses it.
        auto converter = BgraToYuvConverter::make(picture.width, picture.height, 2);
        ASSERT_TRUE(converter);
        const YuvFrame* frame = converter->convert(picture.bgra.data(), picture.bytesPerRow);
        ASSERT_TRUE(frame);
        // 33x17 is padded up to 34x18.
        EXPECT_EQ(frame->get()->width, 34);
        EXPECT_EQ(frame->get()->height, 18);
        const auto yuv = planes(*frame);
        const int expected[3] = {c.y, c.u, c.v};
        for (int plane = 0; plane < 3; ++plane) {
            // Both the lowest and the highest sample of each plane must lie within 1 of the
            // expected value, so every sample, padding included, holds that one colour.
            const auto [low, high] = std::minmax_element(yuv[plane].begin(), yuv[plane].end());
            EXPECT_NEAR(*low, expected[plane], 1) << "plane " << plane;
            EXPECT_NEAR(*high, expected[plane], 1) << "plane " << plane;
        }
    }
}

TEST(YuvConversion, ThreadsAndReuseNeverChangeThePicture) {
    // A large 1080x1920 frame and an odd 97x161 one that needs padding.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1080, 1920}, {97, 161}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Picture first = noise(width, height, 1);
        const Picture second = noise(width, height, 2);
        auto single = BgraToYuvConverter::make(width, height, 1);
        auto sliced = BgraToYuvConverter::make(width, height, 4);
        ASSERT_TRUE(single && sliced);
        // Both pictures go through one converter. planes copies each result before the next
        // convert, because the second conversion may reuse the frame and must fully replace the
        // first picture.
        const auto expectedFirst = planes(*single->convert(first.bgra.data(), first.bytesPerRow));
        const auto expectedSecond = planes(*single->convert(second.bgra.data(), second.bytesPerRow));
        // Makes sure the two noise pictures really convert differently, so the equalities below
        // prove something.
        EXPECT_NE(expectedFirst, expectedSecond);
        // The four-thread converter must give byte-identical planes for each picture, also on its
        // second, reusing conversion.
        EXPECT_EQ(planes(*sliced->convert(first.bgra.data(), first.bytesPerRow)), expectedFirst);
        EXPECT_EQ(planes(*sliced->convert(second.bgra.data(), second.bytesPerRow)), expectedSecond);
    }
}

// A picture someone still references (a writer holds converted frames until the encoder takes them) is
// never overwritten by the next conversions, however many; the others' storage is reused.
TEST(YuvConversion, PicturesStillReferencedKeepTheirPixels) {
    constexpr int width = 64;
    constexpr int height = 48;
    auto reference = BgraToYuvConverter::make(width, height, 1);
    auto converter = BgraToYuvConverter::make(width, height, 1);
    ASSERT_TRUE(reference && converter);
    std::vector<Picture> pictures;
    std::vector<std::vector<std::vector<std::uint8_t>>> expected;
    // The reference converter's planes are copied at once, giving expected results that do not
    // depend on any storage reuse in the converter under test.
    for (unsigned seed = 0; seed < 7; ++seed) {
        pictures.push_back(noise(width, height, seed + 10));
        // width·4 is the stride here because noise packs rows tightly.
        expected.push_back(planes(*reference->convert(pictures.back().bgra.data(), width * 4)));
    }
    std::vector<std::unique_ptr<YuvFrame>> held;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const YuvFrame* frame = converter->convert(pictures[i].bgra.data(), width * 4);
        ASSERT_TRUE(frame);
        if (i % 2 == 0)
            held.push_back(frame->share()); // every other picture stays referenced
    }
    // Of seven pictures, indices 0, 2, 4 and 6 are held, so four shares.
    ASSERT_EQ(held.size(), 4u);
    for (std::size_t i = 0; i < held.size(); ++i) {
        ASSERT_TRUE(held[i]);
        // held[i] is picture 2i, and it must still show that picture after every later conversion
        // on the same converter.
        EXPECT_EQ(planes(*held[i]), expected[2 * i]) << "picture " << 2 * i;
    }
}

} // namespace
} // namespace quorbel::media
