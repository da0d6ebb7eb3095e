#include "platform/graphics/TiffOrientation.h"

namespace quorbel::graphics {

namespace {
struct TiffReader {
    std::span<const std::uint8_t> bytes;
    bool bigEndian;

    std::optional<std::uint32_t> u16(std::size_t at) const {
        if (at + 2 > bytes.size())
            return std::nullopt;
        return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (at + 4 > bytes.size())
            return std::nullopt;
        const std::uint32_t b0 = bytes[at], b1 = bytes[at + 1], b2 = bytes[at + 2], b3 = bytes[at + 3];
        return bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
    }
};

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t typeShort = 3;
} // namespace

std::optional<int> readTiffOrientation(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8)
        return std::nullopt;
    TiffReader reader{tiff, false};
    if (tiff[0] == 'M' && tiff[1] == 'M')
        reader.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return std::nullopt;
    if (reader.u16(2) != 42u)
        return std::nullopt;
    const auto ifd = reader.u32(4);
    if (!ifd)
        return std::nullopt;
    const auto count = reader.u16(*ifd);
    if (!count)
        return std::nullopt;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t entry = static_cast<std::size_t>(*ifd) + 2 + 12 * static_cast<std::size_t>(i);
        const auto tag = reader.u16(entry);
        if (!tag)
            return std::nullopt;
        if (*tag != orientationTag)
            continue;
        if (reader.u16(entry + 2) != typeShort)
            return std::nullopt;
        const auto value = reader.u16(entry + 8);
        if (!value || *value < 1 || *value > 8)
            return std::nullopt;
        return static_cast<int>(*value);
    }
    return std::nullopt;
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
