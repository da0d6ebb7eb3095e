#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorbel::foundation::console {

void print(std::string_view line) {
    static std::mutex mutex;
    std::string text(line);
    text.push_back('\n');
    std::lock_guard lock(mutex);
    // Through stdio, so the line keeps its place among output written with printf or std::cout.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace quorbel::foundation::console
