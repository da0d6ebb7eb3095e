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

} // namespace quorbel::ui
