/*
 * Holds an image's EXIF directories as per-directory entry lists whose values are raw bytes in the
 * metadata's byte order. The typed setters encode numbers into those bytes, and integer() decodes
 * them back, using the same bigEndian flag. set() inserts by tag order, while find() scans
 * linearly, so lookups do not rely on the order. The maker note is stored as opaque bytes,
 * converted through the Apple parser and serializer.
 */
#include "platform/graphics/ExifMetadata.h"

#include "platform/graphics/ExifReader.h"
#include "platform/graphics/ExifWriter.h"

#include <algorithm>

namespace quorbel::graphics {

// Maps each known TIFF type to its byte width. Unknown types, such as 0 or 13, give 0.
std::uint32_t exifTypeSize(std::uint16_t type) {
    switch (ExifType(type)) {
    case ExifType::byte:
    case ExifType::ascii:
    case ExifType::sbyte:
    case ExifType::undefined:
        return 1;
    case ExifType::shortValue:
    case ExifType::sshort:
        return 2;
    case ExifType::longValue:
    case ExifType::slong:
    case ExifType::floatValue:
        return 4;
    case ExifType::rational:
    case ExifType::srational:
    case ExifType::doubleValue:
        return 8;
    }
    return 0;
}

std::optional<std::string> AppleMakerNote::contentIdentifier() const {
    const auto it = entries.find(kContentIdentifierKey);
    if (it == entries.end())
        return std::nullopt;
    // A key 17 that holds an integer instead of text counts as no identifier.
    if (const auto* text = std::get_if<std::string>(&it->second))
        return *text;
    return std::nullopt;
}

const std::vector<ExifEntry>& ExifMetadata::entries(ExifDirectory directory) const {
    // Reuses the non-const switch; the cast only serves to pick a list, and nothing is modified.
    return const_cast<ExifMetadata*>(this)->mutableEntries(directory);
}

std::vector<ExifEntry>& ExifMetadata::mutableEntries(ExifDirectory directory) {
    switch (directory) {
    case ExifDirectory::ifd0:
        return ifd0_;
    case ExifDirectory::exif:
        return exif_;
    case ExifDirectory::gps:
        return gps_;
    case ExifDirectory::interop:
        return interop_;
    }
    return ifd0_;
}

const ExifEntry* ExifMetadata::find(ExifDirectory directory, std::uint16_t tag) const {
    for (const ExifEntry& entry : entries(directory)) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

void ExifMetadata::set(ExifDirectory directory, ExifEntry entry) {
    auto& list = mutableEntries(directory);
    // Keeps the list sorted by tag. Inserting 0x0110 into tags 0x0100, 0x0112 lands between them,
    // and an equal tag is overwritten in place instead of being duplicated.
    const auto it = std::lower_bound(list.begin(), list.end(), entry.tag,
                                     [](const ExifEntry& e, std::uint16_t tag) { return e.tag < tag; });
    if (it != list.end() && it->tag == entry.tag)
        *it = std::move(entry);
    else
        list.insert(it, std::move(entry));
}

void ExifMetadata::remove(ExifDirectory directory, std::uint16_t tag) {
    auto& list = mutableEntries(directory);
    // Removes every entry with that tag, not only the first.
    std::erase_if(list, [tag](const ExifEntry& e) { return e.tag == tag; });
}

void ExifMetadata::setShort(ExifDirectory directory, std::uint16_t tag, std::uint16_t value) {
    ExifEntry entry{tag, std::uint16_t(ExifType::shortValue), 1, {}};
    // Value 6 is stored as {0x00, 0x06} in big-endian order and as {0x06, 0x00} in little-endian
    // order.
    entry.value = bigEndian ? std::vector<std::uint8_t>{std::uint8_t(value >> 8), std::uint8_t(value)}
                            : std::vector<std::uint8_t>{std::uint8_t(value), std::uint8_t(value >> 8)};
    set(directory, std::move(entry));
}

void ExifMetadata::setLong(ExifDirectory directory, std::uint16_t tag, std::uint32_t value) {
    ExifEntry entry{tag, std::uint16_t(ExifType::longValue), 1, {}};
    for (int i = 0; i < 4; ++i) {
        // Big-endian emits the high byte first, with shifts 24, 16, 8 and 0; little-endian
        // reverses the order.
        const int shift = bigEndian ? (3 - i) * 8 : i * 8;
        entry.value.push_back(std::uint8_t(value >> shift));
    }
    set(directory, std::move(entry));
}

std::optional<std::uint32_t> ExifMetadata::integer(ExifDirectory directory, std::uint16_t tag) const {
    const ExifEntry* entry = find(directory, tag);
    // A zero count means the entry has no value to read, even if bytes are present.
    if (!entry || entry->count == 0)
        return std::nullopt;
    const auto& v = entry->value;
    // Only SHORT and LONG entries are read, and only their first value. Types such as BYTE or
    // RATIONAL, and values shorter than their type's width, give nothing.
    if (entry->type == std::uint16_t(ExifType::shortValue) && v.size() >= 2)
        return bigEndian ? std::uint32_t(v[0] << 8 | v[1]) : std::uint32_t(v[1] << 8 | v[0]);
    if (entry->type == std::uint16_t(ExifType::longValue) && v.size() >= 4)
        return bigEndian
                   ? std::uint32_t(v[0]) << 24 | std::uint32_t(v[1]) << 16 | std::uint32_t(v[2]) << 8 | v[3]
                   : std::uint32_t(v[3]) << 24 | std::uint32_t(v[2]) << 16 | std::uint32_t(v[1]) << 8 | v[0];
    return std::nullopt;
}

std::optional<int> ExifMetadata::orientation() const {
    const auto value = integer(ExifDirectory::ifd0, exif_tag::orientation);
    // EXIF orientations run from 1 to 8, so any other stored number is treated as absent.
    if (!value || *value < 1 || *value > 8)
        return std::nullopt;
    return int(*value);
}

void ExifMetadata::setOrientation(int orientation) {
    // No range check is done here, and the int is cut to 16 bits when stored.
    setShort(ExifDirectory::ifd0, exif_tag::orientation, std::uint16_t(orientation));
}

std::optional<AppleMakerNote> ExifMetadata::makerApple() const {
    const ExifEntry* entry = find(ExifDirectory::exif, exif_tag::makerNote);
    if (!entry)
        return std::nullopt;
    // The parser may still return nothing when the note is not in the Apple form.
    return parseAppleMakerNote(entry->value);
}

void ExifMetadata::setMakerApple(const AppleMakerNote& note) {
    ExifEntry entry{exif_tag::makerNote, std::uint16_t(ExifType::undefined), 0,
                    serializeAppleMakerNote(note)};
    // The type is undefined, one byte per value, so the count equals the byte length.
    entry.count = std::uint32_t(entry.value.size());
    set(ExifDirectory::exif, std::move(entry));
}

bool ExifMetadata::empty() const {
    // True only when all four directories are empty.
    return ifd0_.empty() && exif_.empty() && gps_.empty() && interop_.empty();
}

} // namespace quorbel::graphics
