#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorbel::graphics {

// TIFF field types used by EXIF.
enum class ExifType : std::uint16_t {
    byte = 1,
    ascii = 2,
    shortValue = 3,
    longValue = 4,
    rational = 5,
    sbyte = 6,
    undefined = 7,
    sshort = 8,
    slong = 9,
    srational = 10,
    floatValue = 11,
    doubleValue = 12,
};

// Bytes per value of a type; 0 for an unknown type.
std::uint32_t exifTypeSize(std::uint16_t type);

// One directory entry. `value` holds the count × type-size bytes in the metadata's byte order.
struct ExifEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> value;
};

// The directories kept when EXIF is read and written again. IFD1 (the thumbnail) is not kept.
enum class ExifDirectory { ifd0, exif, gps, interop };

// The maker note in the form the live-photo still carries ("Apple iOS" block): a small dictionary from
// numeric keys to text or integer values. Key 17 is the content identifier that pairs a still with its
// movie.
struct AppleMakerNote {
    static constexpr std::uint16_t kContentIdentifierKey = 17;
    std::map<std::uint16_t, std::variant<std::string, std::int64_t>> entries;

    std::optional<std::string> contentIdentifier() const;
};

namespace exif_tag {
inline constexpr std::uint16_t orientation = 0x0112;
inline constexpr std::uint16_t exifIfdPointer = 0x8769;
inline constexpr std::uint16_t gpsIfdPointer = 0x8825;
inline constexpr std::uint16_t interopIfdPointer = 0xA005;
inline constexpr std::uint16_t exifVersion = 0x9000;
inline constexpr std::uint16_t makerNote = 0x927C;
inline constexpr std::uint16_t colorSpace = 0xA001;
inline constexpr std::uint16_t pixelXDimension = 0xA002;
inline constexpr std::uint16_t pixelYDimension = 0xA003;
} // namespace exif_tag

// The EXIF properties of an image: its directories and their entries, kept in one byte order.
class ExifMetadata {
public:
    bool bigEndian = true;

    const std::vector<ExifEntry>& entries(ExifDirectory directory) const;
    const ExifEntry* find(ExifDirectory directory, std::uint16_t tag) const;
    // Adds or replaces the entry with the same tag.
    void set(ExifDirectory directory, ExifEntry entry);
    void remove(ExifDirectory directory, std::uint16_t tag);

    void setShort(ExifDirectory directory, std::uint16_t tag, std::uint16_t value);
    void setLong(ExifDirectory directory, std::uint16_t tag, std::uint32_t value);
    std::optional<std::uint32_t> integer(ExifDirectory directory, std::uint16_t tag) const;

    std::optional<int> orientation() const;
    void setOrientation(int orientation);

    // The maker note, when it is an Apple-style block; setting it replaces any maker note there was.
    std::optional<AppleMakerNote> makerApple() const;
    void setMakerApple(const AppleMakerNote& note);

    bool empty() const;

private:
    std::vector<ExifEntry>& mutableEntries(ExifDirectory directory);
    std::vector<ExifEntry> ifd0_, exif_, gps_, interop_;
};

} // namespace quorbel::graphics
