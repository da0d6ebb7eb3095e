#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorbel::graphics {

// The Orientation tag (0x0112) of IFD0 in a TIFF structure ("II*\0" or "MM\0*" header), as used in
// EXIF blocks. Nullopt when absent or unreadable; every offset is bounds-checked.
std::optional<int> readTiffOrientation(std::span<const std::uint8_t> tiff);

// A JPEG APP1 payload ("Exif\0\0" + a big-endian TIFF with one IFD0 entry, the Orientation tag).
std::vector<std::uint8_t> exifPayloadWithOrientation(int exifOrientation);

} // namespace quorbel::graphics
