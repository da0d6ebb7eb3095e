/*
 * Reads 16- and 32-bit integers from a byte span in the byte order chosen at construction, failing
 * rather than reading past the end. Also parses the TIFF header, which picks that order and yields
 * the first directory's offset.
 */
#include "platform/graphics/TiffStructure.h"

namespace quorbel::graphics {

bool TiffView::u16(std::size_t at, std::uint16_t& v) const {
    // The test is written as size − at rather than at + 2, so a huge offset cannot wrap around.
    // Big-endian bytes 00 2A and little-endian bytes 2A 00 both give 42.
    if (at > data_.size() || data_.size() - at < 2)
        return false;
    v = big_ ? std::uint16_t(data_[at] << 8 | data_[at + 1]) : std::uint16_t(data_[at + 1] << 8 | data_[at]);
    return true;
}

bool TiffView::u32(std::size_t at, std::uint32_t& v) const {
    if (at > data_.size() || data_.size() - at < 4)
        return false;
    const auto* p = data_.data() + at;
    v = big_ ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
             : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    return true;
}

std::optional<TiffHeader> readTiffHeader(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8)
        return std::nullopt;
    TiffHeader header;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        header.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return std::nullopt;
    const TiffView view(tiff, header.bigEndian);
    std::uint16_t magic = 0;
    // The magic number is read in the chosen byte order. The IFD0 offset is only read here; it is
    // not checked against the data size.
    if (!view.u16(2, magic) || magic != 42 || !view.u32(4, header.ifd0))
        return std::nullopt;
    return header;
}

} // namespace quorbel::graphics
