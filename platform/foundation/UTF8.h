#pragma once

#include <cstddef>
#include <string_view>

namespace quorbel::foundation {

// The bytes of UTF-8 text at an offset: one well-formed character (1 to 4 bytes), or an ill-formed
// sequence's maximal subpart (at least 1 byte), which stands for one U+FFFD as the Unicode standard
// recommends. Overlong forms, encoded surrogates and values past U+10FFFF are ill-formed.
struct UTF8Sequence {
    std::size_t length = 1;
    bool wellFormed = false;
};

// `offset` must be inside `text`.
UTF8Sequence utf8SequenceAt(std::string_view text, std::size_t offset);

} // namespace quorbel::foundation
