#include "platform/graphics/TiffOrientation.h"

#include "platform/graphics/TiffStructure.h"

namespace quorbel::graphics {

namespace {
constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t typeShort = 3;
} // namespace

// Only IFD0 is walked, and only up to the Orientation entry: damage elsewhere in the block (other
// directories, maker notes, entries after it) does not hide the orientation.
std::optional<int> readTiffOrientation(std::span<const std::uint8_t> tiff) {
    const auto header = readTiffHeader(tiff);
    if (!header)
        return std::nullopt;
    const TiffView view(tiff, header->bigEndian);
    std::optional<int> orientation;
    walkTiffDirectory(view, header->ifd0, 0xFFFF, [&](const TiffEntry& entry) {
        if (entry.tag != orientationTag)
            return true;
        std::uint16_t value = 0;
        if (entry.type == typeShort && view.u16(entry.at + 8, value) && value >= 1 && value <= 8)
            orientation = value;
        return false;
    });
    return orientation;
}

std::vector<std::uint8_t> exifPayloadWithOrientation(int exifOrientation) {
    const auto value = static_cast<std::uint8_t>(exifOrientation);
    return {
        'E',  'x',   'i', 'f',       0, 0,       // identifier
        'M',  'M',   0,   42,        0, 0, 0, 8, // TIFF header, IFD0 at offset 8
        0,    1,                                 // one entry
        0x01, 0x12,  0,   typeShort, 0, 0, 0, 1, // Orientation, SHORT, count 1
        0,    value, 0,   0,                     // value, left-justified
        0,    0,     0,   0,                     // no next IFD
    };
}

} // namespace quorbel::graphics
