#include "platform/net/JSONSerialization.h"

#include "platform/foundation/UTF8.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quorbel::net::JSONSerialization {

namespace {

// The pointer refers into `object` and is valid only while it lives.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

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
    // `copied` marks how far `text` has been moved into `repaired`; each replacement appends the
    // unchanged text before `at` and then the substitute.
    auto replace = [&](std::size_t at, std::size_t length, std::string_view by) {
        repaired.append(text.substr(copied, at - copied)).append(by);
        copied = at + length;
        changed = true;
    };
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Outside strings only a quote matters; other bytes stay, so malformed JSON still fails to
        // parse.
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
                // A high surrogate followed by a low one is a valid pair, and all 12 characters
                // are kept.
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
            const foundation::UTF8Sequence sequence = foundation::utf8SequenceAt(text, i);
            if (!sequence.wellFormed)
                replace(i, sequence.length, kReplacementCharacter);
            i += sequence.length;
        }
    }
    // With nothing replaced, the caller parses the original text and no copy is made.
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
    // The view then points into `repaired`, which lives until the function returns, after parsing.
    if (repaired)
        text = *repaired;
    // With exceptions off, bad input gives a discarded value instead of throwing.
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
        // The bound sits below 2^63, so the cast stays defined: 3.0 gives 3, while 3.5 and 1e19
        // give none.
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
