#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quorbel::graphics {

// Reads a TIFF structure (the body of an EXIF block) in its byte order. Every read is bounds-checked and
// fails instead of reading past the data.
class TiffView {
public:
    TiffView(std::span<const std::uint8_t> data, bool bigEndian) : data_(data), big_(bigEndian) {}

    bool u16(std::size_t at, std::uint16_t& v) const;
    bool u32(std::size_t at, std::uint32_t& v) const;
    std::span<const std::uint8_t> data() const { return data_; }
    bool bigEndian() const { return big_; }

private:
    std::span<const std::uint8_t> data_;
    bool big_;
};

// The header: "II*\0" (little-endian) or "MM\0*" (big-endian), then the first directory's offset.
struct TiffHeader {
    bool bigEndian = false;
    std::uint32_t ifd0 = 0;
};
std::optional<TiffHeader> readTiffHeader(std::span<const std::uint8_t> tiff);

// One 12-byte directory entry. The value field (at + 8) holds values of up to four bytes, else an offset.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t valueField = 0;
    std::size_t at = 0; // where the entry starts
};

enum class TiffWalk {
    finished, // every entry was visited
    stopped,  // the visitor asked to stop
    damaged,  // the count or an entry lies outside the data, or the count is above the limit
};

// Visits the entries of the directory at `offset`, in order, until `visit` returns false. Entries before a
// damaged one have been visited by then.
template <class Visit>
TiffWalk walkTiffDirectory(const TiffView& view, std::size_t offset, std::size_t maxEntries, Visit&& visit) {
    std::uint16_t count = 0;
    if (!view.u16(offset, count) || count > maxEntries)
        return TiffWalk::damaged;
    for (std::uint16_t i = 0; i < count; ++i) {
        TiffEntry entry;
        entry.at = offset + 2 + std::size_t(i) * 12;
        if (!view.u16(entry.at, entry.tag) || !view.u16(entry.at + 2, entry.type) ||
            !view.u32(entry.at + 4, entry.count) || !view.u32(entry.at + 8, entry.valueField))
            return TiffWalk::damaged;
        if (!visit(entry))
            return TiffWalk::stopped;
    }
    return TiffWalk::finished;
}

} // namespace quorbel::graphics
