/*
 * Makes random version-4 identifiers from the kernel's getrandom, parses and prints the
 * 36-character hyphenated text form, and hashes the 16 bytes so UUIDs can key unordered
 * containers.
 */
#include "platform/foundation/UUID.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace quorbel::foundation {

namespace {

void fillRandom(std::uint8_t* bytes, std::size_t count) {
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, return 0, or fail with EINTR; the loop keeps
    // asking until every byte is filled, and any other failure aborts.
    while (filled < count) {
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // The kernel's random source is always there on supported systems; without it identifiers
            // would collide, which is worse than stopping.
            std::abort();
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

UUID::UUID() {
    fillRandom(bytes_.data(), bytes_.size());
    // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become 10, leaving 122
    // random bits.
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40); // version 4
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80); // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    // nibble counts hex digits only, since hyphens are skipped, so the 32 digits fill the 16 bytes
    // in order.
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        int value = hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // An even digit goes into a byte's high half and an odd one into its low half: for "4a", 4
        // makes 0x40 and then a makes 0x4A.
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give digit groups of 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

} // namespace quorbel::foundation

std::size_t
std::hash<quorbel::foundation::UUID>::operator()(const quorbel::foundation::UUID& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    // The low half is multiplied before the XOR, so the two halves are not combined bit for bit.
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
