/*
 * Premultiplies RGBA pixels through a 256 × 256 table of round(c · a / 255), built on first use as
 * a function-local static.
 */
#include "platform/graphics/Premultiply.h"

#include <array>

namespace quorbel::graphics {

namespace {
struct Table {
    std::array<std::array<std::uint8_t, 256>, 256> byAlpha{};
    Table() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                byAlpha[a][c] = static_cast<std::uint8_t>((c * a + 127) / 255);
    }
};
const Table& table() {
    static const Table t;
    return t;
}
} // namespace

void premultiplyInPlace(std::span<std::uint8_t> rgba) {
    const auto& t = table().byAlpha;
    // A trailing group shorter than four bytes is left alone.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint8_t a = rgba[i + 3];
        // Alpha 255 would map each colour to itself, so opaque pixels are skipped.
        if (a == 255)
            continue;
        const auto& row = t[a];
        rgba[i] = row[rgba[i]];
        rgba[i + 1] = row[rgba[i + 1]];
        rgba[i + 2] = row[rgba[i + 2]];
    }
}

} // namespace quorbel::graphics
