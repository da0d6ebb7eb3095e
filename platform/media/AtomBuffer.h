#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorbel::media {

// A growing big-endian byte buffer for QuickTime atoms. `begin` writes a placeholder size and the type,
// `end` patches the size of the innermost open atom.
class AtomBuffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v >> 16));
        u16(std::uint16_t(v));
    }
    void u64(std::uint64_t v) {
        u32(std::uint32_t(v >> 32));
        u32(std::uint32_t(v));
    }
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void fourcc(std::string_view code) {
        for (std::size_t i = 0; i < 4; ++i)
            u8(i < code.size() ? std::uint8_t(code[i]) : std::uint8_t(' '));
    }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void raw(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // A full atom's version and 24-bit flags.
    void versionFlags(std::uint8_t version, std::uint32_t flags) {
        u32((std::uint32_t(version) << 24) | flags);
    }

    void begin(std::string_view type) {
        open_.push_back(bytes_.size());
        u32(0);
        fourcc(type);
    }
    // An atom whose type is a number (the local key id of a timed-metadata key).
    void beginWithType(std::uint32_t type) {
        open_.push_back(bytes_.size());
        u32(0);
        u32(type);
    }
    void end() {
        const std::size_t start = open_.back();
        open_.pop_back();
        const auto size = std::uint32_t(bytes_.size() - start);
        bytes_[start] = std::uint8_t(size >> 24);
        bytes_[start + 1] = std::uint8_t(size >> 16);
        bytes_[start + 2] = std::uint8_t(size >> 8);
        bytes_[start + 3] = std::uint8_t(size);
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

} // namespace quorbel::media
