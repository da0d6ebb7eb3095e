/*
 * Checks the editor's conversion of GPU pixel data into images and pixel buffers. The first three
 * tests call imageFromBgraRows on small byte arrays to pin down the B/R swap, the row flip, forced
 * opacity and rejection of short or zero-width input. The GPU tests build real textures and read
 * them back through makeUIImage, makeCGImage, makeOpaqueUIImage and copyToPixelBuffer.
 */
#include "Editor/Canvas/TextureReadback.h"

#include "GpuTestSupport.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/media/PixelBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

// Copies the image's pixel bytes into a vector so EXPECT_EQ can compare them and print them on a
// mismatch.
std::vector<std::uint8_t> bytesOf(const quorbel::graphics::Image& image) {
    return {image.pixels().begin(), image.pixels().end()};
}

TEST(EditorCanvasReadbackTest, BgraRowsBecomeRgba) {
    // Two pixels in BGRA order: opaque blue, then red with alpha 128; blue and red trade places
    // and alpha stays put.
    const std::vector<std::uint8_t> bgra{255, 0, 0, 255, 0, 0, 255, 128};
    auto image = imageFromBgraRows(bgra, 2, 1, false, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(bytesOf(*image), (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 128}));
    EXPECT_EQ(image->scale(), 1.0);
}

TEST(EditorCanvasReadbackTest, FlipPutsTheBottomRowOnTop) {
    // One column, two rows; with flip set, the second row (6, 5, 4) comes out first.
    const std::vector<std::uint8_t> bgra{1, 2, 3, 255, 4, 5, 6, 255};
    auto kept = imageFromBgraRows(bgra, 1, 2, false, false);
    auto flipped = imageFromBgraRows(bgra, 1, 2, true, false);
    ASSERT_TRUE(kept && flipped);
    EXPECT_EQ(bytesOf(*kept), (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    EXPECT_EQ(bytesOf(*flipped), (std::vector<std::uint8_t>{6, 5, 4, 255, 3, 2, 1, 255}));
}

TEST(EditorCanvasReadbackTest, OpaqueIgnoresAlphaAndKeepsColours) {
    const std::vector<std::uint8_t> bgra{10, 20, 30, 0};
    auto image = imageFromBgraRows(bgra, 1, 1, false, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(bytesOf(*image), (std::vector<std::uint8_t>{30, 20, 10, 255}));
    // Four bytes cannot fill a 2 x 1 image, which needs eight, so no image comes back.
    EXPECT_FALSE(imageFromBgraRows(bgra, 2, 1, false, true)) << "too few bytes";
    EXPECT_FALSE(imageFromBgraRows(bgra, 0, 1, false, true));
}

class EditorCanvasReadbackGpuTest : public GpuTest {};

TEST_F(EditorCanvasReadbackGpuTest, TextureRegionReadsOnlyThatRegionAndFlipsItsOwnRows) {
    // 3 x 3, pixel (x, y) has blue x and green y.
    std::vector<Bgra> pixels;
    // Each pixel stores its own coordinates, so every output byte shows which texel it came from.
    for (uint8_t y = 0; y < 3; ++y) {
        for (uint8_t x = 0; x < 3; ++x) {
            pixels.push_back({x, y, 0, 255});
        }
    }
    auto texture = enginetest::makeTexture(*context, 3, 3, pixels);
    auto whole = makeUIImage(*texture, false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width(), 3);
    // Rect {1, 1, 2, 2} is columns 1–2 of rows 1–2; flipping gives row 2 first, so the first pixel
    // is x = 1, y = 2, read as RGBA {0, 2, 1, 255}.
    auto region = makeCGImage(*texture, quorbel::graphics::Rect{1, 1, 2, 2}, true);
    ASSERT_TRUE(region);
    ASSERT_EQ(region->width(), 2);
    // Rows y = 2 then y = 1 of columns 1 and 2, as RGBA (red = blue channel of the texture).
    EXPECT_EQ(bytesOf(*region),
              (std::vector<std::uint8_t>{0, 2, 1, 255, 0, 2, 2, 255, 0, 1, 1, 255, 0, 1, 2, 255}));
}

TEST_F(EditorCanvasReadbackGpuTest, OpaqueImageOfATransparentTexture) {
    // Alpha 0 would hide the colour unless the opaque path sets it to 255.
    auto texture = enginetest::makeTexture(*context, 1, 1, {Bgra{40, 50, 60, 0}});
    auto image = makeOpaqueUIImage(*texture);
    ASSERT_TRUE(image);
    EXPECT_EQ(bytesOf(*image), (std::vector<std::uint8_t>{60, 50, 40, 255}));
    EXPECT_TRUE(image->isOpaque());
}

TEST_F(EditorCanvasReadbackGpuTest, PixelBufferRowsAtTheBuffersOwnPitch) {
    auto texture = enginetest::makeTexture(*context, 2, 2,
                                           {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    auto buffer = quorbel::media::PixelBuffer::create(2, 2, quorbel::media::kCVPixelFormatType_32BGRA);
    ASSERT_TRUE(buffer);
    // Copying with width * 4 as the stride would still pass if rows were not padded, so the test
    // needs a pitch above 8.
    ASSERT_GT(buffer->bytesPerRow(), 8u) << "the test needs padded rows";
    copyToPixelBuffer(*texture, *buffer);
    const auto* base = buffer->baseAddress();
    // Formats match (BGRA to BGRA), so the bytes arrive unchanged, each row at its own bytesPerRow
    // offset.
    EXPECT_EQ(std::vector<std::uint8_t>(base, base + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const auto* second = base + buffer->bytesPerRow();
    EXPECT_EQ(std::vector<std::uint8_t>(second, second + 8),
              (std::vector<std::uint8_t>{9, 10, 11, 12, 13, 14, 15, 16}));
}

} // namespace
