#pragma once

#include <string>
#include <string_view>

namespace quorbel::ui::x11 {

// Text between the encodings of X selections: STRING is ISO Latin-1, and this process's text is UTF-8.
std::string utf8FromLatin1(std::string_view latin1);
// A character Latin-1 lacks becomes '?', one for each character; ill-formed bytes become '?' too.
std::string latin1FromUtf8(std::string_view utf8);

} // namespace quorbel::ui::x11
