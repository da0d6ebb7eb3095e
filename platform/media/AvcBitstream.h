#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorbel::media {

// H.264 elementary-stream helpers: the encoder speaks Annex B (start codes), QuickTime samples carry
// NAL units with 4-byte big-endian length prefixes and the parameter sets go into an 'avcC' record.

// The NAL units of an Annex B stream, without start codes or trailing zero bytes.
std::vector<std::span<const std::uint8_t>> splitAnnexB(std::span<const std::uint8_t> stream);

// Annex B → 4-byte length-prefixed NAL units.
std::vector<std::uint8_t> annexBToLengthPrefixed(std::span<const std::uint8_t> stream);

// The AVCDecoderConfigurationRecord (the payload of 'avcC') from an Annex B stream holding the SPS and
// PPS (the encoder's global header). None when either parameter set is missing.
std::optional<std::vector<std::uint8_t>> makeAvcDecoderConfiguration(std::span<const std::uint8_t> headers);

} // namespace quorbel::media
