#include "platform/foundation/UTF8.h"

namespace quorbel::foundation {

UTF8Sequence utf8SequenceAt(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80)
        return {1, true};
    std::size_t following = 0;
    // The range of the second byte narrows for the lead bytes that would otherwise allow overlong forms,
    // surrogates or values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    std::size_t k = 1;
    for (; k <= following && offset + k < text.size(); ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            break;
    }
    return {k, k == following + 1};
}

} // namespace quorbel::foundation
