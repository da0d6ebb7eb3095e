#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorbel::net {

// Reading JSON answers without exceptions: a value, or none for anything that is not JSON.
namespace JSONSerialization {

// Inside strings (names of members included), each ill-formed UTF-8 sequence and each surrogate escape
// without its pair reads as U+FFFD, so one bad name does not lose the whole answer; an ill-formed byte
// outside a string still makes the text no JSON.
std::optional<nlohmann::json> jsonObject(std::span<const std::uint8_t> data);
std::optional<nlohmann::json> jsonObject(std::string_view text);

// The member `key` of an object as a string; none when `object` is no object, the key is missing or the
// value is no string.
std::optional<std::string> string(const nlohmann::json& object, std::string_view key);
// The member as a whole number: integers, and floating-point values with no fraction that fit 64 bits.
// Booleans, strings and fractions give none.
std::optional<std::int64_t> integer(const nlohmann::json& object, std::string_view key);
// The member as an array; none when missing or of another type.
const nlohmann::json* array(const nlohmann::json& object, std::string_view key);

} // namespace JSONSerialization

} // namespace quorbel::net
