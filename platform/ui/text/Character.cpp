/*
 * Decodes UTF-8 into code points in two ways: all at once through a HarfBuzz buffer, whose cluster
 * values before shaping are each character's byte offset, or one character at a byte offset, where
 * a sequence foundation::utf8SequenceAt rejects becomes U+FFFD one byte long.
 */
#include "platform/ui/text/Character.h"

#include <hb.h>

#include "platform/foundation/UTF8.h"

namespace quorbel::ui {

std::vector<Character> decodeCharacters(const std::string& utf8) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<Character> characters;
    characters.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        characters.push_back({infos[i].codepoint, infos[i].cluster});
    hb_buffer_destroy(buffer);
    return characters;
}

char32_t decodeCharacter(std::string_view utf8, std::size_t offset, std::size_t& length) {
    const foundation::UTF8Sequence sequence = foundation::utf8SequenceAt(utf8, offset);
    if (!sequence.wellFormed) {
        length = 1;
        return 0xFFFD;
    }
    length = sequence.length;
    const auto lead = static_cast<unsigned char>(utf8[offset]);
    static constexpr unsigned char leadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    // The lead byte keeps 7, 5, 4 or 3 bits by sequence length and each continuation byte adds
    // six: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    char32_t c = lead & leadBits[length - 1];
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(utf8[offset + k]) & 0x3F);
    return c;
}

} // namespace quorbel::ui
