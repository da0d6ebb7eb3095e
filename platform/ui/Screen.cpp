/*
 * Parses a "WxH@scale" text into a Screen and keeps one process-wide Screen, built once from
 * QUORBEL_SCREEN or a 375x667@2 default, which configure can later change in place.
 */
#include "platform/ui/Screen.h"

#include <cstdio>
#include <cstdlib>

namespace quorbel::ui {

std::optional<Screen> Screen::parse(const std::string& text) {
    double w = 0, h = 0, s = 1;
    char tail = 0;
    // The trailing %c makes a fourth field mean junk after the scale, so only 2 or 3 fields can
    // pass; "390x844@3" gives 3.
    int n = std::sscanf(text.c_str(), "%lfx%lf@%lf%c", &w, &h, &s, &tail);
    // Two fields along with an '@' mean the scale is not a number, as in "390x844@x".
    if (n == 2) {
        if (text.find('@') != std::string::npos)
            return std::nullopt;
        s = 1;
    } else if (n != 3) {
        return std::nullopt;
    }
    if (!(w > 0 && h > 0 && s > 0) || w > 16384 || h > 16384 || s > 8)
        return std::nullopt;
    return Screen({w, h}, s);
}

Screen& Screen::main() {
    static Screen screen = [] {
        if (const char* env = std::getenv("QUORBEL_SCREEN")) {
            if (auto parsed = parse(env))
                return *parsed;
            std::fprintf(stderr, "QUORBEL_SCREEN=\"%s\" is not WxH@scale; using 375x667@2\n", env);
        }
        return Screen({375, 667}, 2);
    }();
    return screen;
}

void Screen::configure(Size size, double scale) {
    size_ = size;
    scale_ = scale;
}

} // namespace quorbel::ui
