#include "platform/media/AvcBitstream.h"

namespace quorbel::media {

namespace {

constexpr std::uint8_t kNalTypeSps = 7;
constexpr std::uint8_t kNalTypePps = 8;

// Index of the first byte after the next start code at or after `from`, or stream.size() if none.
std::size_t nextStartCodeEnd(std::span<const std::uint8_t> s, std::size_t from) {
    for (std::size_t i = from; i + 3 <= s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1)
            return i + 3;
    }
    return s.size();
}

} // namespace

std::vector<std::span<const std::uint8_t>> splitAnnexB(std::span<const std::uint8_t> stream) {
    std::vector<std::span<const std::uint8_t>> units;
    std::size_t start = nextStartCodeEnd(stream, 0);
    while (start < stream.size()) {
        const std::size_t nextEnd = nextStartCodeEnd(stream, start);
        std::size_t end = nextEnd == stream.size() ? stream.size() : nextEnd - 3;
        // Zero bytes before a start code are trailing_zero_8bits (or the first byte of a 4-byte code).
        while (end > start && stream[end - 1] == 0)
            --end;
        if (end > start)
            units.push_back(stream.subspan(start, end - start));
        start = nextEnd;
    }
    return units;
}

std::vector<std::uint8_t> annexBToLengthPrefixed(std::span<const std::uint8_t> stream) {
    std::vector<std::uint8_t> out;
    out.reserve(stream.size() + 16);
    for (const auto unit : splitAnnexB(stream)) {
        const auto size = std::uint32_t(unit.size());
        out.push_back(std::uint8_t(size >> 24));
        out.push_back(std::uint8_t(size >> 16));
        out.push_back(std::uint8_t(size >> 8));
        out.push_back(std::uint8_t(size));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> makeAvcDecoderConfiguration(std::span<const std::uint8_t> headers) {
    std::span<const std::uint8_t> sps;
    std::span<const std::uint8_t> pps;
    for (const auto unit : splitAnnexB(headers)) {
        const std::uint8_t type = unit[0] & 0x1F;
        if (type == kNalTypeSps && sps.empty())
            sps = unit;
        else if (type == kNalTypePps && pps.empty())
            pps = unit;
    }
    if (sps.size() < 4 || pps.empty() || sps.size() > 0xFFFF || pps.size() > 0xFFFF)
        return std::nullopt;

    std::vector<std::uint8_t> record;
    const std::uint8_t profile = sps[1];
    record.push_back(1); // configurationVersion
    record.push_back(profile);
    record.push_back(sps[2]); // profile compatibility
    record.push_back(sps[3]); // level
    record.push_back(0xFF);   // reserved bits + lengthSizeMinusOne = 3
    record.push_back(0xE1);   // reserved bits + one SPS
    record.push_back(std::uint8_t(sps.size() >> 8));
    record.push_back(std::uint8_t(sps.size()));
    record.insert(record.end(), sps.begin(), sps.end());
    record.push_back(1); // one PPS
    record.push_back(std::uint8_t(pps.size() >> 8));
    record.push_back(std::uint8_t(pps.size()));
    record.insert(record.end(), pps.begin(), pps.end());
    // The high profiles carry the chroma format and bit depths (4:2:0, 8 bit: what the encoder makes).
    if (profile == 100 || profile == 110 || profile == 122 || profile == 144) {
        record.push_back(0xFC | 1);
        record.push_back(0xF8 | 0);
        record.push_back(0xF8 | 0);
        record.push_back(0); // no SPS extensions
    }
    return record;
}

} // namespace quorbel::media
