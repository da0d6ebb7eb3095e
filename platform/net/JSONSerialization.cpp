#include "platform/net/JSONSerialization.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quorbel::net::JSONSerialization {

namespace {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

// How many bytes at `i` form one well-formed UTF-8 character; otherwise, negated, the length of the
// maximal subpart of an ill-formed sequence there (at least 1), which stands for one U+FFFD.
long utf8Length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return 1;
    std::size_t following = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        following = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        following = 2;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        following = 3;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    std::size_t k = 1;
    for (; k <= following && i + k < text.size(); ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF))
            break;
    }
    return k == following + 1 ? static_cast<long>(k) : -static_cast<long>(k);
}

// The code unit of a "\\uXXXX" escape at `i`; none when there is no such escape.
std::optional<unsigned> escapedCodeUnit(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const char h = text[k];
        unsigned digit = 0;
        if (h >= '0' && h <= '9')
            digit = unsigned(h - '0');
        else if (h >= 'a' && h <= 'f')
            digit = unsigned(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            digit = unsigned(h - 'A' + 10);
        else
            return std::nullopt;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The text with what a name from outside may carry inside its strings made readable: each ill-formed UTF-8
// sequence and each surrogate escape without its pair stands for U+FFFD, so one bad record does not lose
// the whole answer. Everything outside strings stays, so a text that is not JSON still is none. None when
// nothing needed it.
std::optional<std::string> withStringsRepaired(std::string_view text) {
    std::string repaired;
    std::size_t copied = 0;
    bool changed = false;
    auto replace = [&](std::size_t at, std::size_t length, std::string_view by) {
        repaired.append(text.substr(copied, at - copied)).append(by);
        copied = at + length;
        changed = true;
    };
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            const auto unit = escapedCodeUnit(text, i);
            if (!unit) {
                i += 2; // another escape; one the parser does not know fails there
            } else if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                const auto next = escapedCodeUnit(text, i + 6);
                if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                    i += 12;
                } else {
                    replace(i, 6, kReplacementEscape);
                    i += 6;
                }
            } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                replace(i, 6, kReplacementEscape);
                i += 6;
            } else {
                i += 6;
            }
        } else {
            const long length = utf8Length(text, i);
            if (length < 0)
                replace(i, static_cast<std::size_t>(-length), kReplacementCharacter);
            i += static_cast<std::size_t>(std::labs(length));
        }
    }
    if (!changed)
        return std::nullopt;
    repaired.append(text.substr(copied));
    return repaired;
}

} // namespace

std::optional<nlohmann::json> jsonObject(std::span<const std::uint8_t> data) {
    return jsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<nlohmann::json> jsonObject(std::string_view text) {
    const auto repaired = withStringsRepaired(text);
    if (repaired)
        text = *repaired;
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<std::string> string(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get_ref<const std::string&>();
}

std::optional<std::int64_t> integer(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? std::nullopt
                   : std::optional<std::int64_t>(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e18)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

const nlohmann::json* array(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

} // namespace quorbel::net::JSONSerialization
