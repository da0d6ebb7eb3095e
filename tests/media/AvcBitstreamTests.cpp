/*
 * Checks the two H.264 bitstream helpers: rewriting Annex B start codes as 4-byte big-endian
 * lengths, and building a decoder configuration record from an SPS and a PPS.
 */
#include "platform/media/AvcBitstream.h"

#include <gtest/gtest.h>

namespace quorbel::media {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MediaAvcBitstream, AnnexBBecomesLengthPrefixedWithEitherStartCodeAndNoTrailingZeros) {
    // 4-byte start code, a unit with trailing zero bytes, then a 3-byte start code.
    const Bytes stream = {0, 0, 0, 1, 0x65, 0xAA, 0xBB, 0, 0, 0, 0, 1, 0x41, 0xCC, 0, 0, 1, 0x06, 0x05};
    // Units of 3, 2 and 2 bytes each get a 4-byte length; the zeros before the second start code
    // are not counted into the first unit.
    EXPECT_EQ(annexBToLengthPrefixed(stream),
              (Bytes{0, 0, 0, 3, 0x65, 0xAA, 0xBB, 0, 0, 0, 2, 0x41, 0xCC, 0, 0, 0, 2, 0x06, 0x05}));
    EXPECT_TRUE(annexBToLengthPrefixed(Bytes{}).empty());
}

TEST(MediaAvcBitstream, DecoderConfigurationCarriesParameterSetsAndHighProfileFields) {
    const Bytes sps = {0x67, 100, 0x00, 31, 0xAC, 0xD9};
    const Bytes pps = {0x68, 0xEB, 0xE3};
    Bytes headers = {0, 0, 0, 1};
    headers.insert(headers.end(), sps.begin(), sps.end());
    headers.insert(headers.end(), {0, 0, 0, 1});
    headers.insert(headers.end(), pps.begin(), pps.end());

    const auto record = makeAvcDecoderConfiguration(headers);
    ASSERT_TRUE(record);
    // Profile 100, the compatibility byte and level 31 are copied from the SPS; 0xFF sets 4-byte
    // lengths and 0xE1 declares one SPS.
    Bytes expected = {1, 100, 0x00, 31, 0xFF, 0xE1, 0, 6};
    expected.insert(expected.end(), sps.begin(), sps.end());
    expected.insert(expected.end(), {1, 0, 3});
    expected.insert(expected.end(), pps.begin(), pps.end());
    // For profile 100 this tail follows the PPS: chroma format, luma and chroma bit depths, and no
    // SPS extensions.
    expected.insert(expected.end(), {0xFD, 0xF8, 0xF8, 0});
    EXPECT_EQ(*record, expected);

    EXPECT_FALSE(makeAvcDecoderConfiguration(Bytes{0, 0, 1, 0x68, 1})); // no SPS
}

} // namespace
} // namespace quorbel::media
