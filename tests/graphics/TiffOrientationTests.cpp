/*
 * Checks readTiffOrientation against hand-built TIFF blocks. A builder writes a little-endian
 * header and one directory, and the case table then damages bytes of those blocks to make
 * malformed inputs. An orientation is expected only when IFD0 holds the tag as a SHORT with a
 * value from 1 to 8, and the bytes up to that entry are present.
 */
#include "platform/graphics/TiffOrientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorbel::graphics {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A little-endian TIFF whose IFD0 holds `entries` (tag, type, value) in that order; the directory's count
// can be overstated to model a block cut short after its last entry.
Bytes littleEndianTiff(const std::vector<std::array<std::uint16_t, 3>>& entries, int extraCount = 0) {
    // Bytes 4..7 give IFD0's offset as 8, so the directory starts right after the 8-byte header.
    Bytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0};
    // The count is written as 16 bits; with extraCount it claims entries the block does not
    // contain.
    const auto count = static_cast<std::uint16_t>(entries.size() + extraCount);
    tiff.push_back(static_cast<std::uint8_t>(count));
    tiff.push_back(static_cast<std::uint8_t>(count >> 8));
    for (const auto& [tag, type, value] : entries) {
        // Each entry is 12 bytes with a count of 1 and the value in the first two bytes of its
        // value field. A LONG entry therefore holds the same number as a SHORT one, and only the
        // type differs.
        const Bytes entry{static_cast<std::uint8_t>(tag),
                          static_cast<std::uint8_t>(tag >> 8),
                          static_cast<std::uint8_t>(type),
                          static_cast<std::uint8_t>(type >> 8),
                          1,
                          0,
                          0,
                          0,
                          static_cast<std::uint8_t>(value),
                          static_cast<std::uint8_t>(value >> 8),
                          0,
                          0};
        tiff.insert(tiff.end(), entry.begin(), entry.end());
    }
    return tiff;
}

TEST(GraphicsTiffOrientation, FindsTheOrientationOfIfd0AndNothingDamagedOrMisTyped) {
    constexpr std::uint16_t orientation = 0x0112, width = 0x0100, shortType = 3, longType = 4;
    const Bytes bigEndian = [] {
        const auto payload = exifPayloadWithOrientation(3);
        return Bytes(payload.begin() + 6, payload.end()); // without "Exif\0\0"
    }();
    Bytes cutInFirstEntry = littleEndianTiff({{width, shortType, 640}, {orientation, shortType, 6}});
    // 14 bytes keep the 8-byte header, the 2-byte count and 4 bytes of the first entry, so neither
    // entry is whole.
    cutInFirstEntry.resize(14);
    Bytes badMagic = littleEndianTiff({{orientation, shortType, 6}});
    badMagic[2] = 43;
    Bytes ifdPastTheEnd = littleEndianTiff({{orientation, shortType, 6}});
    // The block is 22 bytes (8 + 2 + 12), so an offset of 200 points outside it.
    ifdPastTheEnd[4] = 200;
    const struct {
        const char* name;
        Bytes tiff;
        std::optional<int> expected;
    } cases[] = {
        {"little-endian, second entry",
         littleEndianTiff({{width, shortType, 640}, {orientation, shortType, 6}}), 6},
        {"big-endian", bigEndian, 3},
        {"block cut short after the entry", littleEndianTiff({{orientation, shortType, 8}}, 4), 8},
        {"block cut inside an earlier entry", cutInFirstEntry, std::nullopt},
        {"stored as LONG", littleEndianTiff({{orientation, longType, 6}}), std::nullopt},
        {"value 9", littleEndianTiff({{orientation, shortType, 9}}), std::nullopt},
        {"value 0", littleEndianTiff({{orientation, shortType, 0}}), std::nullopt},
        {"no orientation", littleEndianTiff({{width, shortType, 640}}), std::nullopt},
        {"bad magic", badMagic, std::nullopt},
        {"directory past the end", ifdPastTheEnd, std::nullopt},
        {"header only", Bytes{'M', 'M', 0, 42}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTiffOrientation(c.tiff), c.expected) << c.name;
    }
}

} // namespace
} // namespace quorbel::graphics
