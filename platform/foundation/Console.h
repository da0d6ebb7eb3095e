#pragma once

#include <string_view>

namespace quorbel::foundation::console {

// Writes `line` and a newline to standard output and flushes, as one write (lines from threads never mix).
void print(std::string_view line);

} // namespace quorbel::foundation::console
