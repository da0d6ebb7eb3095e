/*
 * Converts between CropTemplate and its raw and stored integer forms, using range checks and a
 * 21-entry table in case order.
 */
#include "Model/CropTemplate.h"

#include <array>

namespace {
// One code per case, in case order.
constexpr std::array<std::int16_t, 21> storedCodes = {0,   1,   2,   3,   4,   5,   6,   7,   100, 101, 102,
                                                      103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
} // namespace

namespace CropTemplates {

std::optional<CropTemplate> fromRaw(std::int64_t rawValue) {
    // These two ranges contain exactly the declared raw values, so every integer that passes names
    // a real case.
    if ((rawValue >= 0 && rawValue <= 7) || (rawValue >= 100 && rawValue <= 112)) {
        return static_cast<CropTemplate>(rawValue);
    }
    return std::nullopt;
}

std::int16_t storedCode(CropTemplate t) {
    int raw = rawValue(t);
    // Maps 0...7 to themselves and 100...112 to 8...20; e.g. fbCover 102 goes to position 10,
    // whose code is 102.
    std::size_t position =
        raw < 100 ? static_cast<std::size_t>(raw) : static_cast<std::size_t>(raw - 100 + 8);
    return storedCodes[position];
}

} // namespace CropTemplates
