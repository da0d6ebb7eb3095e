/*
 * Formats export text: the progress percentage, and a size written as shortest round-trip
 * decimals.
 */
#include "Editor/Export/ExportFormat.h"

#include <charconv>
#include <cmath>

namespace {

// to_chars gives the shortest round-trip form, for example 1080 → "1080.0" once ".0" is added,
// while "1e+21" is left as it is; a failed conversion gives "".
std::string shortestDecimal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string exportProgressText(float progress) {
    // The cast truncates: 0.999 gives "99%".
    return std::to_string(int(progress * 100)) + "%";
}

std::string sizeDescription(double width, double height) {
    return "(" + shortestDecimal(width) + ", " + shortestDecimal(height) + ")";
}
