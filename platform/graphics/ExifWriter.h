#pragma once

#include "platform/graphics/ExifMetadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorbel::graphics {

// The TIFF structure for `metadata`: header, IFD0, then the EXIF, GPS and interoperability directories,
// each followed by its out-of-line values, in the metadata's byte order.
std::vector<std::uint8_t> serializeExifTiff(const ExifMetadata& metadata);

// The "Apple iOS" maker-note block (big-endian; offsets relative to the block's start).
std::vector<std::uint8_t> serializeAppleMakerNote(const AppleMakerNote& note);

// `jpeg` with its EXIF replaced by `metadata`: any existing APP1 "Exif" segment is removed and the new
// one goes right after SOI (after a leading JFIF APP0). The image data is copied unchanged. None when
// `jpeg` is not a JPEG or the EXIF block would exceed one segment (65533 bytes).
std::optional<std::vector<std::uint8_t>> writeExif(std::span<const std::uint8_t> jpeg,
                                                   const ExifMetadata& metadata);

// The live-photo still's step: keep the JPEG's EXIF as encoded (orientation and all) and set its maker
// note to `note`, replacing any maker note it had. Tags every EXIF reader expects (EXIF version, colour
// space, pixel dimensions, resolution, ...) are added when the JPEG lacks them; present ones are kept.
std::optional<std::vector<std::uint8_t>> jpegWithMakerApple(std::span<const std::uint8_t> jpeg,
                                                            const AppleMakerNote& note);

} // namespace quorbel::graphics
