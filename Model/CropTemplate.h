#pragma once

#include <cstdint>
#include <optional>

// The 21 crop choices of the crop screen. The raw value is what a project stores as its template code
// (a 16-bit integer): 0...7 are the ratio entries, 100...112 the named formats.
enum class CropTemplate : int {
    original = 0,
    free = 1,
    r1_1 = 2,
    r16_9 = 3,
    r9_16 = 4,
    r4_3 = 5,
    r3_4 = 6,
    r235_1 = 7,
    igSquare = 100,
    igStory = 101,
    fbCover = 102,
    fbProfile = 103,
    fbStory = 104,
    snapStory = 105,
    twLandscape = 106,
    twPortrait = 107,
    lwX_Xs = 108,
    lwXsMax = 109,
    lwXr = 110,
    lw7_8 = 111,
    lw7p_8p = 112,
};

namespace CropTemplates {
// The case with that raw value; none for any integer outside 0...7 and 100...112.
std::optional<CropTemplate> fromRaw(std::int64_t rawValue);
inline int rawValue(CropTemplate t) {
    return static_cast<int>(t);
}
// The 16-bit code a project stores for the case (equal to its raw value).
std::int16_t storedCode(CropTemplate t);
} // namespace CropTemplates
