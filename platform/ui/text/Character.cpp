#include "platform/ui/text/Character.h"

#include <hb.h>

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
    constexpr char32_t replacement = 0xFFFD;
    const auto lead = static_cast<unsigned char>(utf8[offset]);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t c = 0, minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return replacement;
    }
    if (offset + count > utf8.size())
        return replacement;
    for (std::size_t k = 1; k < count; ++k) {
        const auto next = static_cast<unsigned char>(utf8[offset + k]);
        if ((next & 0xC0) != 0x80)
            return replacement;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return replacement;
    length = count;
    return c;
}

} // namespace quorbel::ui
