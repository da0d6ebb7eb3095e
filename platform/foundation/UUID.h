#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel::foundation {

// A 128-bit universally unique identifier. UUID() is a new random (version 4) identifier.
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    UUID();
    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}
    static UUID nil() { return UUID(Bytes{}); }

    // Parses the 36-character hyphenated form, in either case; anything else gives none.
    static std::optional<UUID> fromString(std::string_view text);

    // Upper-case hyphenated form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const UUID&) const = default;
    bool operator==(const UUID&) const = default;

private:
    Bytes bytes_;
};

} // namespace quorbel::foundation

template <> struct std::hash<quorbel::foundation::UUID> {
    std::size_t operator()(const quorbel::foundation::UUID& uuid) const noexcept;
};
