/*
 * Converts text between ISO Latin-1 and UTF-8 by bit arithmetic, one character at a time.
 */
#include "platform/ui/x11/SelectionText.h"

#include "platform/foundation/UTF8.h"

namespace quorbel::ui::x11 {

std::string utf8FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Latin-1 bytes 0x80 to 0xFF are code points U+0080 to U+00FF, which take two bytes in
            // UTF-8: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string latin1FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const foundation::UTF8Sequence sequence = foundation::utf8SequenceAt(utf8, i);
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (sequence.wellFormed && sequence.length == 1)
            out += utf8[i];
        else if (sequence.wellFormed && sequence.length == 2 && lead <= 0xC3)
            out += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        else
            out += '?';
        i += sequence.length;
    }
    return out;
}

} // namespace quorbel::ui::x11
