/*
 * Tests permuteChannels and verticalReflect on 4-byte pixels in padded rows, both in place and
 * into a second buffer. The operations must change only the width x height region and leave the
 * row padding alone. Bad or mismatched buffers and bad channel maps must be refused with their own
 * result codes.
 */
#include "platform/graphics/PixelOps.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorbel::graphics {
namespace {

// 2 x 3 pixels in rows of 12 bytes: 8 bytes of pixels, then 4 bytes of padding (0xEE) that no operation
// may touch. Pixel (x, y) holds bytes 10y+4x+1 ... +4.
std::vector<std::uint8_t> paddedPixels() {
    // Filling with 0xEE first means the last 4 bytes of each row are padding that can later be
    // checked as untouched.
    std::vector<std::uint8_t> bytes(36, 0xee);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 8; ++i)
            bytes[12 * y + i] = static_cast<std::uint8_t>(10 * y + i + 1);
    return bytes;
}

TEST(GraphicsPixelOps, PermuteSwapsRedAndBlueInPlaceOrIntoAnotherBuffer) {
    for (bool inPlace : {true, false}) {
        auto source = paddedPixels();
        std::vector<std::uint8_t> other(36, 0xee);
        auto& destination = inPlace ? source : other;
        ASSERT_EQ(permuteChannels({source.data(), 2, 3, 12}, {destination.data(), 2, 3, 12}, swapRedBlue),
                  PixelOpResult::ok);
        const std::vector<std::uint8_t> firstRow{3, 2, 1, 4, 7, 6, 5, 8, 0xee, 0xee, 0xee, 0xee};
        EXPECT_EQ(std::vector<std::uint8_t>(destination.begin(), destination.begin() + 12), firstRow);
        // Byte 24 is the first byte of row 2. After the swap it holds that row's third source
        // byte, 10 * 2 + 2 + 1 = 23.
        EXPECT_EQ(destination[24], 23);
        EXPECT_EQ(destination[35], 0xee);
    }
    auto bytes = paddedPixels();
    // Output channel i takes source channel map[i], and a map may repeat a channel: alpha 4 fills
    // both red and green, red 1 goes to blue, and green 2 goes to alpha.
    ASSERT_EQ(permuteChannels({bytes.data(), 2, 3, 12}, {bytes.data(), 2, 3, 12}, {3, 3, 0, 1}),
              PixelOpResult::ok);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 2);
}

TEST(GraphicsPixelOps, VerticalReflectReversesRowsOfTheRegionOnly) {
    for (bool inPlace : {true, false}) {
        auto source = paddedPixels();
        std::vector<std::uint8_t> other(36, 0xee);
        auto& destination = inPlace ? source : other;
        ASSERT_EQ(verticalReflect({source.data(), 2, 3, 12}, {destination.data(), 2, 3, 12}),
                  PixelOpResult::ok);
        EXPECT_EQ(destination[0], 21);  // row 2 now first
        EXPECT_EQ(destination[12], 11); // middle row stays
        EXPECT_EQ(destination[24], 1);  // row 0 now last
        EXPECT_EQ(destination[8], 0xee);
    }
    // Even height, only the left pixel of each row.
    std::vector<std::uint8_t> bytes{1, 1, 1, 1, 9, 9, 9, 9, 2, 2, 2, 2, 8, 8, 8, 8};
    // With width 1, only the first 4 bytes of each 8-byte row are swapped; the 9s and 8s outside
    // the region stay put.
    ASSERT_EQ(verticalReflect({bytes.data(), 1, 2, 8}, {bytes.data(), 1, 2, 8}), PixelOpResult::ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 2, 2, 2, 9, 9, 9, 9, 1, 1, 1, 1, 8, 8, 8, 8}));
}

TEST(GraphicsPixelOps, RefusesInvalidBuffers) {
    std::vector<std::uint8_t> bytes(64);
    const PixelBuffer good{bytes.data(), 2, 2, 8};
    EXPECT_EQ(permuteChannels({nullptr, 2, 2, 8}, good, swapRedBlue), PixelOpResult::invalidBuffer);
    // Two 4-byte pixels need a stride of at least 8, so 7 is an invalid buffer.
    EXPECT_EQ(permuteChannels(good, {bytes.data(), 2, 2, 7}, swapRedBlue), PixelOpResult::invalidBuffer);
    EXPECT_EQ(permuteChannels(good, {bytes.data(), 0, 2, 8}, swapRedBlue), PixelOpResult::invalidBuffer);
    EXPECT_EQ(permuteChannels(good, {bytes.data(), 1, 2, 8}, swapRedBlue), PixelOpResult::sizeMismatch);
    // Index 4 lies outside channels 0 to 3.
    EXPECT_EQ(permuteChannels(good, good, {0, 1, 2, 4}), PixelOpResult::invalidMap);
    EXPECT_EQ(verticalReflect(good, {bytes.data(), 2, 3, 8}), PixelOpResult::sizeMismatch);
}

} // namespace
} // namespace quorbel::graphics
