/*
 * Parses JPEG segment structure and the TIFF-format EXIF data inside it into ExifMetadata, and the
 * Apple maker-note block into an AppleMakerNote. walkSegments steps over the markers from SOI to
 * the first SOS and hands each segment to a callback, which readExif, readJpegPixelSize and
 * isWellFormedJpeg each supply. readExif finds the EXIF payload and passes it to readExifTiff,
 * which reads IFD0 through readDirectory and then follows its pointers to the EXIF, GPS and
 * interoperability directories. A directory that fails to read makes the whole result none rather
 * than partial.
 */
#include "platform/graphics/ExifReader.h"

#include "platform/graphics/TiffStructure.h"

#include <array>
#include <cstring>

namespace quorbel::graphics {

namespace {

constexpr std::array<std::uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::array<std::uint8_t, 10> kAppleMakerPrefix = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0};
constexpr int kMaxDirectoryEntries = 1024;

// Offsets inside an IFD's data that the layout would break when the block moves: strips, tiles, the
// thumbnail and sub-IFD lists. They are dropped when read.
bool isLayoutDependent(std::uint16_t tag) {
    return tag == 0x0111 || tag == 0x0117 || tag == 0x0144 || tag == 0x0145 || tag == 0x014A ||
           tag == 0x0201 || tag == 0x0202;
}

// One directory's copied entries, plus its three sub-directory pointers, which are kept as offsets
// and never stored as entries.
struct RawDirectory {
    std::vector<ExifEntry> entries;
    std::optional<std::uint32_t> exifOffset, gpsOffset, interopOffset;
};

// Reads the directory at `offset`. Values up to 4 bytes sit in the entry, longer ones at an offset
// counted from `base` (the TIFF header, or the maker note for maker-note directories).
std::optional<RawDirectory> readDirectory(const TiffView& view, std::size_t offset, std::size_t base,
                                          bool keepLayoutTags) {
    RawDirectory directory;
    // Turns false on the first entry whose value cannot lie inside the data; that entry's callback
    // returns false, and the function yields none even if the walk reports finished.
    bool sound = true;
    const auto walk = walkTiffDirectory(view, offset, kMaxDirectoryEntries, [&](const TiffEntry& raw) {
        ExifEntry entry;
        entry.tag = raw.tag;
        entry.type = raw.type;
        entry.count = raw.count;
        const std::uint32_t size = exifTypeSize(entry.type);
        if (size == 0)
            return true; // unknown type: its size is unknown, so it cannot be carried over
        // Computed in 64 bits so count times size cannot wrap, and a total beyond the whole buffer
        // is rejected before it is added to an offset: count 0x20000000 of 8-byte elements gives
        // 2^32 and fails here.
        const std::uint64_t total = std::uint64_t(size) * entry.count;
        if (total > view.data().size())
            return sound = false;
        // Values of at most 4 bytes sit in the entry itself, after its 2-byte tag, 2-byte type and
        // 4-byte count; two shorts (total 4) are read at raw.at + 8, three shorts (total 6) at
        // base + valueField.
        const std::size_t valueAt = total <= 4 ? raw.at + 8 : base + raw.valueField;
        if (valueAt + total > view.data().size())
            return sound = false;
        // A pointer must be one 4-byte element; its value field is kept as the sub-directory's
        // offset and the entry itself is not stored, so the metadata never holds pointer tags.
        if (entry.tag == exif_tag::exifIfdPointer || entry.tag == exif_tag::gpsIfdPointer ||
            entry.tag == exif_tag::interopIfdPointer) {
            if (entry.count != 1 || size != 4)
                return sound = false;
            (entry.tag == exif_tag::exifIfdPointer  ? directory.exifOffset
             : entry.tag == exif_tag::gpsIfdPointer ? directory.gpsOffset
                                                    : directory.interopOffset) = raw.valueField;
            return true;
        }
        if (!keepLayoutTags && isLayoutDependent(entry.tag))
            return true;
        const auto bytes = view.data().subspan(valueAt, std::size_t(total));
        entry.value.assign(bytes.begin(), bytes.end());
        directory.entries.push_back(std::move(entry));
        return true;
    });
    // A walk that ends for any reason other than finishing, or any unsound entry, discards the
    // whole directory.
    if (walk != TiffWalk::finished || !sound)
        return std::nullopt;
    return directory;
}

} // namespace

std::optional<ExifMetadata> readExifTiff(std::span<const std::uint8_t> tiff) {
    const auto header = readTiffHeader(tiff);
    if (!header)
        return std::nullopt;
    const TiffView view(tiff, header->bigEndian);
    const bool big = header->bigEndian;
    const std::uint32_t ifd0 = header->ifd0;

    ExifMetadata metadata;
    metadata.bigEndian = big;
    const auto root = readDirectory(view, ifd0, 0, false);
    if (!root)
        return std::nullopt;
    for (const ExifEntry& e : root->entries)
        metadata.set(ExifDirectory::ifd0, e);
    // The interoperability directory is reached only through the EXIF directory's pointer; an
    // interop pointer found in IFD0 is recorded in root but not followed.
    std::optional<std::uint32_t> interop;
    if (root->exifOffset) {
        const auto exif = readDirectory(view, *root->exifOffset, 0, false);
        if (!exif)
            return std::nullopt;
        for (const ExifEntry& e : exif->entries)
            metadata.set(ExifDirectory::exif, e);
        interop = exif->interopOffset;
    }
    if (root->gpsOffset) {
        const auto gps = readDirectory(view, *root->gpsOffset, 0, false);
        if (!gps)
            return std::nullopt;
        for (const ExifEntry& e : gps->entries)
            metadata.set(ExifDirectory::gps, e);
    }
    if (interop) {
        const auto directory = readDirectory(view, *interop, 0, false);
        if (!directory)
            return std::nullopt;
        for (const ExifEntry& e : directory->entries)
            metadata.set(ExifDirectory::interop, e);
    }
    return metadata;
}

std::optional<AppleMakerNote> parseAppleMakerNote(std::span<const std::uint8_t> block) {
    // 16 bytes cover the 10-byte prefix, a 2-byte version, the byte-order mark at 12 and the
    // directory's 2-byte entry count at 14.
    if (block.size() < 16 ||
        std::memcmp(block.data(), kAppleMakerPrefix.data(), kAppleMakerPrefix.size()) != 0)
        return std::nullopt;
    bool big = true;
    if (block[12] == 'I' && block[13] == 'I')
        big = false;
    else if (!(block[12] == 'M' && block[13] == 'M'))
        return std::nullopt;
    const TiffView view(block, big);
    // The directory starts at 14 with base 0, so its offsets count from the block's first byte;
    // layout-dependent tags are kept here.
    const auto directory = readDirectory(view, 14, 0, true);
    if (!directory)
        return std::nullopt;
    AppleMakerNote note;
    for (const ExifEntry& entry : directory->entries) {
        const auto& v = entry.value;
        switch (ExifType(entry.type)) {
        case ExifType::ascii: {
            // Trailing NULs are stripped, so "abc\0" becomes "abc"; NULs inside the text stay.
            std::string text(v.begin(), v.end());
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            note.entries[entry.tag] = text;
            break;
        }
        case ExifType::shortValue:
        case ExifType::sshort: {
            std::uint16_t raw = 0;
            // Only the first element is read, in the block's byte order, and sign-extended for the
            // signed type: raw 0xFFFE gives -2 as sshort and 65534 as short; the 32-bit case below
            // works the same way.
            TiffView(v, big).u16(0, raw);
            note.entries[entry.tag] = entry.type == std::uint16_t(ExifType::sshort)
                                          ? std::int64_t(std::int16_t(raw))
                                          : std::int64_t(raw);
            break;
        }
        case ExifType::longValue:
        case ExifType::slong: {
            std::uint32_t raw = 0;
            TiffView(v, big).u32(0, raw);
            note.entries[entry.tag] = entry.type == std::uint16_t(ExifType::slong)
                                          ? std::int64_t(std::int32_t(raw))
                                          : std::int64_t(raw);
            break;
        }
        default:
            break; // other value kinds are not part of the dictionary this app uses
        }
    }
    return note;
}

namespace {

// Calls `visit(marker, payload)` for each segment before the scan data; false when malformed. `scanEnd`
// receives the position of the first SOS marker.
template <class Visit>
bool walkSegments(std::span<const std::uint8_t> jpeg, Visit&& visit, std::size_t* scanStart = nullptr) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return false;
        const std::uint8_t marker = jpeg[at + 1];
        // A second FF is padding before the real marker, so the walk advances one byte and reads
        // again.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker: length 16 at position
        // 2 gives a 14-byte payload at 6 and the next marker at 20.
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size())
            return false;
        // SOS ends the walk: its header is visited, the entropy-coded data after it is never
        // parsed, and the result is that visit's return.
        if (marker == 0xDA) {
            if (scanStart)
                *scanStart = at;
            return visit(marker, jpeg.subspan(at + 4, length - 2), at, length + 2);
        }
        if (!visit(marker, jpeg.subspan(at + 4, length - 2), at, length + 2))
            return false;
        at += 2 + length;
    }
    return false;
}

} // namespace

std::optional<ExifMetadata> readExif(std::span<const std::uint8_t> jpeg) {
    std::optional<std::span<const std::uint8_t>> tiff;
    const bool ok = walkSegments(
        jpeg, [&](std::uint8_t marker, std::span<const std::uint8_t> payload, std::size_t, std::size_t) {
            // Only the first APP1 that starts with the Exif header is used; the TIFF data is the
            // rest of that payload, ending where the segment ends.
            if (!tiff && marker == 0xE1 && payload.size() >= kExifHeader.size() &&
                std::memcmp(payload.data(), kExifHeader.data(), kExifHeader.size()) == 0)
                tiff = payload.subspan(kExifHeader.size());
            return true;
        });
    // walkSegments succeeds only if it reaches an SOS, so EXIF in a file cut off before its scan
    // is not returned.
    if (!ok || !tiff)
        return std::nullopt;
    return readExifTiff(*tiff);
}

std::optional<std::pair<int, int>> readJpegPixelSize(std::span<const std::uint8_t> jpeg) {
    std::optional<std::pair<int, int>> size;
    // The walk's result is ignored, so a size found before a later malformed segment is still
    // returned.
    walkSegments(
        jpeg, [&](std::uint8_t marker, std::span<const std::uint8_t> payload, std::size_t, std::size_t) {
            const bool frameHeader =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            // The payload holds precision, then 16-bit height, then 16-bit width, big-endian;
            // bytes 08 01 E0 02 80 give (640, 480) as (width, height). Only the first frame header
            // counts.
            if (frameHeader && !size && payload.size() >= 5)
                size = std::make_pair(int(payload[3]) << 8 | payload[4], int(payload[1]) << 8 | payload[2]);
            return true;
        });
    return size;
}

bool isWellFormedJpeg(std::span<const std::uint8_t> jpeg) {
    bool sawFrame = false;
    std::size_t scanStart = 0;
    const bool ok = walkSegments(
        jpeg,
        [&](std::uint8_t marker, std::span<const std::uint8_t>, std::size_t, std::size_t) {
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                sawFrame = true;
            return true;
        },
        &scanStart);
    if (!ok || !sawFrame || scanStart == 0)
        return false;
    // The entropy-coded data ends at EOI; trailing padding after it is tolerated.
    for (std::size_t i = jpeg.size(); i-- > scanStart + 1;) {
        // Byte pairs are checked from the end of the data back to the SOS marker, so the last FF
        // D9 after the scan start wins; data ending FF D9 00 00 matches two bytes before the end.
        if (jpeg[i - 1] == 0xFF && jpeg[i] == 0xD9)
            return true;
    }
    return false;
}

} // namespace quorbel::graphics
