#include "platform/ui/text/CharacterBoundaries.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quorbel::ui {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Boundaries at every UTF-8 sequence start, when ICU cannot segment the text.
std::vector<std::size_t> sequenceBoundaries(std::string_view utf8) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            out.push_back(i);
    if (out.empty() || out.front() != 0)
        out.insert(out.begin(), 0);
    out.push_back(utf8.size());
    return out;
}

// Boundaries of ASCII text, most text typed: every byte is a character, but for a CR LF pair; nullopt for
// other text.
std::optional<std::vector<std::size_t>> asciiBoundaries(std::string_view utf8) {
    std::vector<std::size_t> out;
    out.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) >= 0x80)
            return std::nullopt;
        if (i == 0 || utf8[i] != '\n' || utf8[i - 1] != '\r')
            out.push_back(i);
    }
    out.push_back(utf8.size());
    return out;
}

} // namespace

std::vector<std::size_t> characterBoundaries(std::string_view utf8) {
    if (utf8.empty())
        return {0};
    if (std::optional<std::vector<std::size_t>> ascii = asciiBoundaries(utf8))
        return std::move(*ascii);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(
        ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status));
    if (U_FAILURE(status) || !text || !iterator)
        return sequenceBoundaries(utf8);
    ubrk_setUText(iterator.get(), text.get(), &status);
    if (U_FAILURE(status))
        return sequenceBoundaries(utf8);
    // UTF-8 text is indexed by its bytes.
    std::vector<std::size_t> out;
    for (int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get()))
        out.push_back(static_cast<std::size_t>(at));
    if (out.empty() || out.front() != 0)
        out.insert(out.begin(), 0);
    if (out.back() != utf8.size())
        out.push_back(utf8.size());
    return out;
}

std::size_t previousBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    auto it = std::lower_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? (boundaries.empty() ? 0 : boundaries.front()) : *(it - 1);
}

std::size_t nextBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.end() ? (boundaries.empty() ? 0 : boundaries.back()) : *it;
}

std::size_t boundaryAtOrBefore(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? 0 : *(it - 1);
}

} // namespace quorbel::ui
