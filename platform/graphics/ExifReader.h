#pragma once

#include "platform/graphics/ExifMetadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace quorbel::graphics {

// Reads the EXIF block of a JPEG (its first APP1 "Exif\0\0" segment). None when the bytes are not a
// JPEG, carry no EXIF, or the TIFF structure is damaged. Every offset is bounds-checked.
std::optional<ExifMetadata> readExif(std::span<const std::uint8_t> jpeg);

// Parses a TIFF structure ("II*\0" or "MM\0*") into its directories.
std::optional<ExifMetadata> readExifTiff(std::span<const std::uint8_t> tiff);

// Parses an "Apple iOS" maker-note block; its offsets count from the block's start.
std::optional<AppleMakerNote> parseAppleMakerNote(std::span<const std::uint8_t> block);

// Width and height from the JPEG's frame header.
std::optional<std::pair<int, int>> readJpegPixelSize(std::span<const std::uint8_t> jpeg);

// Whether the bytes are a structurally sound JPEG: SOI, well-formed segments, a frame header and a scan,
// and an EOI after the scan.
bool isWellFormedJpeg(std::span<const std::uint8_t> jpeg);

} // namespace quorbel::graphics
