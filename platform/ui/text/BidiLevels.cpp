#include "platform/ui/text/BidiLevels.h"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <cstring>
#include <memory>

namespace quorbel::ui {

namespace {

constexpr std::uint64_t asciiMask = 0x8080808080808080ull;

bool isRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) ||   // Hebrew to Arabic Extended-A
           (c >= 0xFB1D && c <= 0xFDFF) ||   // Hebrew and Arabic presentation forms
           (c >= 0xFE70 && c <= 0xFEFE) ||   // Arabic presentation forms B (not the byte order mark)
           (c >= 0x10800 && c <= 0x10FFF) || // Cypriot to Old Uyghur and the other historic scripts
           (c >= 0x1E800 && c <= 0x1EFFF) || // Mende Kikakui, Adlam, Arabic mathematical symbols
           c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067; // RLM, RLE, RLO, RLI
}

// The first bytes of the UTF-8 sequences isRightToLeft can accept: U+0590 to U+08FF start with D6 to E0,
// the marks and embeddings with E2, the presentation forms with EF and the supplementary blocks with F0.
bool mayLeadRightToLeft(unsigned char lead) {
    return (lead >= 0xD6 && lead <= 0xE0) || lead == 0xE2 || lead == 0xEF || lead == 0xF0;
}

struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

} // namespace

bool containsRightToLeft(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            // Eight ASCII bytes at a time: Latin text is decided in a few instructions per word.
            std::uint64_t word = asciiMask; // fewer than eight left: one at a time
            if (i + sizeof word <= size)
                std::memcpy(&word, bytes + i, sizeof word);
            i += (word & asciiMask) == 0 ? sizeof word : 1;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > size)
            return false;
        // Decoded without validation: a malformed sequence can only make the answer a needless yes.
        if (mayLeadRightToLeft(lead)) {
            char32_t c = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                c = (c << 6) | (bytes[i + k] & 0x3F);
            if (isRightToLeft(c))
                return true;
        }
        i += length;
    }
    return false;
}

BidiLevels resolveBidiLevels(const std::vector<Character>& characters) {
    BidiLevels result;
    result.levels.assign(characters.size(), 0);
    if (characters.empty())
        return result;
    std::vector<UChar> utf16;
    std::vector<std::size_t> firstUnit; // of each character
    utf16.reserve(characters.size());
    firstUnit.reserve(characters.size());
    for (const Character& c : characters) {
        firstUnit.push_back(utf16.size());
        if (c.codepoint <= 0xFFFF) {
            utf16.push_back(static_cast<UChar>(c.codepoint));
        } else {
            utf16.push_back(U16_LEAD(c.codepoint));
            utf16.push_back(U16_TRAIL(c.codepoint));
        }
    }
    const auto length = static_cast<std::int32_t>(utf16.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &status));
    if (U_FAILURE(status) || !bidi)
        return result;
    ubidi_setPara(bidi.get(), utf16.data(), length, UBIDI_DEFAULT_LTR, nullptr, &status);
    const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    if (U_FAILURE(status) || !levels)
        return result;
    result.paragraphLevel = ubidi_getParaLevel(bidi.get());
    for (std::size_t i = 0; i < characters.size(); ++i)
        result.levels[i] = levels[firstUnit[i]];
    return result;
}

std::vector<std::int32_t> visualOrder(const std::vector<std::uint8_t>& levels) {
    std::vector<std::int32_t> order(levels.size());
    if (!levels.empty())
        ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(levels.size()), order.data());
    return order;
}

} // namespace quorbel::ui
