/*
 * Builds TIFF-format EXIF bytes and the Apple maker-note block from their in-memory forms, and
 * splices a new EXIF APP1 segment into a JPEG. ByteWriter appends integers in the chosen byte
 * order; writeDirectory lays out one directory with zeroed pointer slots, and serializeExifTiff
 * fills each slot with the offset of the sub-directory it writes next, so every patch must come
 * before writing its target. writeExif rebuilds the JPEG's segment list around the new block, and
 * jpegWithMakerApple chains reading, editing, adding required tags and writing.
 */
#include "platform/graphics/ExifWriter.h"

#include "platform/graphics/ExifReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quorbel::graphics {

namespace {

constexpr std::array<std::uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::array<std::uint8_t, 10> kAppleMakerPrefix = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0};
// The largest payload one segment can carry: the 16-bit length field also counts its own two
// bytes, and 65533 + 2 = 65535.
constexpr std::size_t kMaxSegmentPayload = 65533;

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : big_(bigEndian) {}
    void u16(std::uint16_t v) {
        if (big_) {
            bytes.push_back(std::uint8_t(v >> 8));
            bytes.push_back(std::uint8_t(v));
        } else {
            bytes.push_back(std::uint8_t(v));
            bytes.push_back(std::uint8_t(v >> 8));
        }
    }
    void u32(std::uint32_t v) {
        if (big_) {
            u16(std::uint16_t(v >> 16));
            u16(std::uint16_t(v));
        } else {
            u16(std::uint16_t(v));
            u16(std::uint16_t(v >> 16));
        }
    }
    // Overwrites 4 already written bytes at `at` with v in this writer's byte order; at + 4 must
    // not exceed bytes.size().
    void patch32(std::size_t at, std::uint32_t v) {
        ByteWriter w(big_);
        w.u32(v);
        std::memcpy(bytes.data() + at, w.bytes.data(), 4);
    }
    void raw(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // Keeps each out-of-line value starting on an even offset by adding a zero byte after an
    // odd-length value.
    void padToEven() {
        if (bytes.size() % 2)
            bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;

private:
    bool big_;
};

struct Pointer {
    std::uint16_t tag;
    std::size_t patchAt = 0; // where the pointer's value goes, once the target's offset is known
};

// Writes a directory at the current end of `w` (entries sorted by tag, pointer entries included) and
// its out-of-line values after it; offsets count from `base`. Returns where each pointer's value sits.
std::vector<Pointer> writeDirectory(ByteWriter& w, std::size_t base, const std::vector<ExifEntry>& entries,
                                    const std::vector<std::uint16_t>& pointerTags) {
    struct Item {
        std::uint16_t tag;
        const ExifEntry* entry;
    };
    std::vector<Item> items;
    for (const ExifEntry& e : entries)
        items.push_back({e.tag, &e});
    for (const std::uint16_t tag : pointerTags)
        items.push_back({tag, nullptr});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.tag < b.tag; });

    const std::size_t start = w.bytes.size();
    // A directory takes 2 bytes for its count, 12 per entry and 4 for the next-directory offset,
    // with out-of-line values after it; 3 items starting at 8 put the first value at 50.
    std::size_t dataAt = start + 2 + items.size() * 12 + 4;
    std::vector<Pointer> pointers;
    std::vector<std::pair<std::size_t, const ExifEntry*>> outOfLine; // patch position, entry
    w.u16(std::uint16_t(items.size()));
    for (const Item& item : items) {
        w.u16(item.tag);
        // A pointer is written as one LONG with value 0, and the recorded position is that of the
        // value, so patch32 can fill it later.
        if (!item.entry) {
            w.u16(std::uint16_t(ExifType::longValue));
            w.u32(1);
            pointers.push_back({item.tag, w.bytes.size()});
            w.u32(0);
            continue;
        }
        const ExifEntry& e = *item.entry;
        w.u16(e.type);
        w.u32(e.count);
        // Values of up to 4 bytes go left-justified into a zeroed field, so a 2-byte value gets
        // two trailing zeros; bytes are copied as stored, so they must already be in the
        // metadata's byte order.
        if (e.value.size() <= 4) {
            std::array<std::uint8_t, 4> inline_{};
            std::memcpy(inline_.data(), e.value.data(), e.value.size());
            w.raw(inline_);
        } else {
            outOfLine.emplace_back(w.bytes.size(), &e);
            // dataAt predicts where this value will land and advances by its size rounded up to
            // even: a 5-byte value at 50 moves the next to 56. The loop below must append values
            // in the same order with the same padding for these offsets to hold.
            w.u32(std::uint32_t(dataAt - base));
            dataAt += e.value.size() + (e.value.size() % 2);
        }
    }
    w.u32(0); // no next directory
    for (const auto& [patchAt, entry] : outOfLine) {
        (void)patchAt;
        w.raw(entry->value);
        w.padToEven();
    }
    return pointers;
}

void setIfMissing(ExifMetadata& m, ExifDirectory directory, ExifEntry entry) {
    if (!m.find(directory, entry.tag))
        m.set(directory, std::move(entry));
}

// UNDEFINED bytes with count equal to the text length and no terminator: "0232" gives count 4.
ExifEntry undefinedText(std::uint16_t tag, std::string_view text) {
    return ExifEntry{tag, std::uint16_t(ExifType::undefined), std::uint32_t(text.size()),
                     std::vector<std::uint8_t>(text.begin(), text.end())};
}

// 72/1 in the metadata's byte order.
ExifEntry seventyTwoDpi(const ExifMetadata& m, std::uint16_t tag) {
    ExifEntry entry{tag, std::uint16_t(ExifType::rational), 1, {}};
    // A rational is two 32-bit numbers, numerator then denominator, built byte by byte because
    // entry values hold raw bytes in the metadata's byte order; big-endian gives 00 00 00 48 00 00
    // 00 01.
    for (const std::uint32_t part : {72u, 1u})
        for (int i = 0; i < 4; ++i)
            entry.value.push_back(std::uint8_t(part >> (m.bigEndian ? (3 - i) * 8 : i * 8)));
    return entry;
}

// The tags the EXIF standard requires of a compressed (JPEG) image, added only where absent.
void addMissingRequiredTags(ExifMetadata& m, std::optional<std::pair<int, int>> size) {
    setIfMissing(m, ExifDirectory::ifd0, seventyTwoDpi(m, 0x011A));
    setIfMissing(m, ExifDirectory::ifd0, seventyTwoDpi(m, 0x011B));
    if (!m.find(ExifDirectory::ifd0, 0x0128))
        m.setShort(ExifDirectory::ifd0, 0x0128, 2); // inches
    if (!m.find(ExifDirectory::ifd0, 0x0213))
        m.setShort(ExifDirectory::ifd0, 0x0213, 1); // centred
    setIfMissing(m, ExifDirectory::exif, undefinedText(exif_tag::exifVersion, "0232"));
    setIfMissing(m, ExifDirectory::exif,
                 ExifEntry{0x9101, std::uint16_t(ExifType::undefined), 4, {1, 2, 3, 0}});
    setIfMissing(m, ExifDirectory::exif, undefinedText(0xA000, "0100"));
    if (!m.find(ExifDirectory::exif, exif_tag::colorSpace))
        m.setShort(ExifDirectory::exif, exif_tag::colorSpace, 1); // sRGB
    if (size && !m.find(ExifDirectory::exif, exif_tag::pixelXDimension))
        m.setLong(ExifDirectory::exif, exif_tag::pixelXDimension, std::uint32_t(size->first));
    if (size && !m.find(ExifDirectory::exif, exif_tag::pixelYDimension))
        m.setLong(ExifDirectory::exif, exif_tag::pixelYDimension, std::uint32_t(size->second));
}

} // namespace

std::vector<std::uint8_t> serializeExifTiff(const ExifMetadata& metadata) {
    ByteWriter w(metadata.bigEndian);
    // The 8-byte header is the byte-order mark and 42 in that order, then IFD0's offset 8, so IFD0
    // starts right after it.
    w.bytes = metadata.bigEndian ? std::vector<std::uint8_t>{'M', 'M', 0, 42}
                                 : std::vector<std::uint8_t>{'I', 'I', 42, 0};
    w.u32(8);

    const bool hasInterop = !metadata.entries(ExifDirectory::interop).empty();
    // The interoperability pointer lives in the EXIF directory, so interop entries alone still
    // force an EXIF directory, possibly holding nothing but that pointer.
    const bool hasExif = !metadata.entries(ExifDirectory::exif).empty() || hasInterop;
    const bool hasGps = !metadata.entries(ExifDirectory::gps).empty();
    std::vector<std::uint16_t> rootPointers;
    if (hasExif)
        rootPointers.push_back(exif_tag::exifIfdPointer);
    if (hasGps)
        rootPointers.push_back(exif_tag::gpsIfdPointer);
    // Every directory uses base 0, so each offset is a position in w.bytes, which starts at the
    // TIFF header.
    const auto rootSlots = writeDirectory(w, 0, metadata.entries(ExifDirectory::ifd0), rootPointers);
    auto slotFor = [](const std::vector<Pointer>& slots, std::uint16_t tag) {
        for (const Pointer& p : slots)
            if (p.tag == tag)
                return p.patchAt;
        return std::size_t(0);
    };
    if (hasExif) {
        // The slot gets the current end before the directory is written there, so it holds that
        // directory's own offset. The output order is IFD0, EXIF, interop, GPS.
        w.patch32(slotFor(rootSlots, exif_tag::exifIfdPointer), std::uint32_t(w.bytes.size()));
        std::vector<std::uint16_t> exifPointers;
        if (hasInterop)
            exifPointers.push_back(exif_tag::interopIfdPointer);
        const auto exifSlots = writeDirectory(w, 0, metadata.entries(ExifDirectory::exif), exifPointers);
        if (hasInterop) {
            w.patch32(slotFor(exifSlots, exif_tag::interopIfdPointer), std::uint32_t(w.bytes.size()));
            writeDirectory(w, 0, metadata.entries(ExifDirectory::interop), {});
        }
    }
    if (hasGps) {
        w.patch32(slotFor(rootSlots, exif_tag::gpsIfdPointer), std::uint32_t(w.bytes.size()));
        writeDirectory(w, 0, metadata.entries(ExifDirectory::gps), {});
    }
    return w.bytes;
}

std::vector<std::uint8_t> serializeAppleMakerNote(const AppleMakerNote& note) {
    ByteWriter w(true);
    // Same layout parseAppleMakerNote expects: 10-byte prefix, version at 10, "MM" at 12,
    // directory at 14.
    w.raw(kAppleMakerPrefix);
    w.u16(1); // version
    w.raw(std::array<std::uint8_t, 2>{'M', 'M'});
    std::vector<ExifEntry> entries;
    for (const auto& [key, value] : note.entries) {
        ExifEntry entry;
        entry.tag = key;
        // Strings become ASCII with a terminating NUL, so "ab" is stored as 3 bytes with count 3.
        if (const auto* text = std::get_if<std::string>(&value)) {
            entry.type = std::uint16_t(ExifType::ascii);
            entry.value.assign(text->begin(), text->end());
            entry.value.push_back(0);
        } else {
            entry.type = std::uint16_t(ExifType::slong);
            // Only the low 32 bits are kept, stored as one big-endian SLONG to match the "MM"
            // mark: -2 becomes FF FF FF FE.
            const auto number = std::uint32_t(std::int32_t(std::get<std::int64_t>(value)));
            entry.value = {std::uint8_t(number >> 24), std::uint8_t(number >> 16), std::uint8_t(number >> 8),
                           std::uint8_t(number)};
        }
        entry.count = std::uint32_t(entry.value.size() / exifTypeSize(entry.type));
        entries.push_back(std::move(entry));
    }
    // Offsets inside the maker note count from its first byte.
    writeDirectory(w, 0, entries, {});
    return w.bytes;
}

std::optional<std::vector<std::uint8_t>> writeExif(std::span<const std::uint8_t> jpeg,
                                                   const ExifMetadata& metadata) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return std::nullopt;
    const std::vector<std::uint8_t> tiff = serializeExifTiff(metadata);
    // The Exif header and TIFF data must fit one segment's payload, since the block is never split
    // across segments.
    if (tiff.size() + kExifHeader.size() > kMaxSegmentPayload)
        return std::nullopt;

    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    std::size_t at = 2;
    auto segmentLength = [&](std::size_t pos) { return std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]; };
    auto isExifSegment = [&](std::size_t pos) {
        // Old EXIF segments are recognised by marker E1 plus the Exif header, read only when those
        // bytes lie inside the input; other APP1 segments are kept.
        return jpeg[pos + 1] == 0xE1 && segmentLength(pos) >= 2 + kExifHeader.size() &&
               pos + 4 + kExifHeader.size() <= jpeg.size() &&
               std::memcmp(jpeg.data() + pos + 4, kExifHeader.data(), kExifHeader.size()) == 0;
    };
    // Keep a leading JFIF APP0 first, as readers expect.
    if (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] == 0xE0) {
        // Only an E0 segment directly after SOI is moved ahead of the new block; one appearing
        // later stays in place.
        const std::size_t length = segmentLength(at);
        if (at + 2 + length > jpeg.size())
            return std::nullopt;
        out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
        at += 2 + length;
    }
    // Empty metadata writes no new block, so the result is the JPEG with its EXIF removed.
    if (!metadata.empty()) {
        // The length counts its own 2 bytes, the Exif header and the TIFF data: 200 bytes of TIFF
        // give 208, written 00 D0.
        const std::size_t length = 2 + kExifHeader.size() + tiff.size();
        out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
        out.insert(out.end(), kExifHeader.begin(), kExifHeader.end());
        out.insert(out.end(), tiff.begin(), tiff.end());
    }
    // Copy the remaining segments, dropping old EXIF blocks, then everything from the scan on.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + (marker == 0xFF ? 1 : 2));
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        // Everything from SOS on, including the entropy-coded data and any trailing bytes, is
        // copied verbatim and ends the rebuild.
        if (marker == 0xDA) {
            out.insert(out.end(), jpeg.begin() + at, jpeg.end());
            return out;
        }
        const std::size_t length = segmentLength(at);
        if (length < 2 || at + 2 + length > jpeg.size())
            return std::nullopt;
        if (!isExifSegment(at))
            out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> jpegWithMakerApple(std::span<const std::uint8_t> jpeg,
                                                            const AppleMakerNote& note) {
    if (!isWellFormedJpeg(jpeg))
        return std::nullopt;
    // Absent or unreadable EXIF is replaced by empty metadata rather than failing, so the maker
    // note is still written.
    ExifMetadata metadata = readExif(jpeg).value_or(ExifMetadata{});
    metadata.setMakerApple(note);
    // Defaults are added after the existing EXIF and the maker note are in place, and setIfMissing
    // never overwrites, so values read from the file win.
    addMissingRequiredTags(metadata, readJpegPixelSize(jpeg));
    return writeExif(jpeg, metadata);
}

} // namespace quorbel::graphics
