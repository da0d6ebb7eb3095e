#include "platform/ui/text/WordBoundaries.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::ui {

namespace {

// Bytes each side of the offset segmented first; the stretch grows fourfold while the answer touches its
// edge (where a break may be one only because the stretch ends there).
constexpr std::size_t kFirstReach = 256;

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Word breaks of the bytes [from, to) of a text: each with whether the segment ending there is a word.
struct Stretch {
    std::size_t from = 0, to = 0;
    bool startsText = true, endsText = true;
    std::vector<std::size_t> breaks;
    std::vector<bool> wordBefore;

    // Whether a break found at `at` is one in the whole text, not just at the stretch's cut.
    bool trusted(std::size_t at) const { return (at > from || startsText) && (at < to || endsText); }
};

Stretch segment(std::string_view utf8, std::size_t offset, std::size_t reach) {
    Stretch s;
    s.from = offset > reach ? offset - reach : 0;
    while (s.from > 0 && isContinuation(utf8[s.from]))
        --s.from;
    s.to = std::min(utf8.size(), offset + reach);
    while (s.to < utf8.size() && isContinuation(utf8[s.to]))
        ++s.to;
    s.startsText = s.from == 0;
    s.endsText = s.to == utf8.size();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextCloser> text(
        utext_openUTF8(nullptr, utf8.data() + s.from, static_cast<int64_t>(s.to - s.from), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(
        ubrk_open(UBRK_WORD, nullptr, nullptr, 0, &status));
    if (U_SUCCESS(status) && text && iterator)
        ubrk_setUText(iterator.get(), text.get(), &status);
    if (U_FAILURE(status) || !text || !iterator) {
        // Without ICU the stretch is one segment, no word.
        s.breaks = {s.from, s.to};
        s.wordBefore = {false, false};
        return s;
    }
    for (int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get())) {
        s.breaks.push_back(s.from + static_cast<std::size_t>(at));
        s.wordBefore.push_back(ubrk_getRuleStatus(iterator.get()) >= UBRK_WORD_NONE_LIMIT);
    }
    return s;
}

// Asks `find` over ever wider stretches until it answers; over the whole text every break is trusted, so it
// answers there at the latest.
template <typename Find> auto widening(std::string_view utf8, std::size_t offset, Find find) {
    for (std::size_t reach = kFirstReach;; reach *= 4)
        if (auto found = find(segment(utf8, offset, reach)))
            return *found;
}

} // namespace

std::size_t nextWordEnd(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    return widening(utf8, offset, [&](const Stretch& s) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < s.breaks.size(); ++i)
            if (s.breaks[i] > offset && s.wordBefore[i])
                return s.trusted(s.breaks[i]) ? std::optional(s.breaks[i]) : std::nullopt;
        return s.endsText ? std::optional(utf8.size()) : std::nullopt;
    });
}

std::size_t previousWordStart(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    return widening(utf8, offset, [&](const Stretch& s) -> std::optional<std::size_t> {
        for (std::size_t i = s.breaks.size(); i-- > 1;)
            if (s.breaks[i - 1] < offset && s.wordBefore[i])
                return s.trusted(s.breaks[i - 1]) ? std::optional(s.breaks[i - 1]) : std::nullopt;
        return s.startsText ? std::optional<std::size_t>(0) : std::nullopt;
    });
}

WordSpan wordAt(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    return widening(utf8, offset, [&](const Stretch& s) -> std::optional<WordSpan> {
        if (s.breaks.size() < 2)
            return WordSpan{offset, offset};
        // The segment holding the offset (the last one at the text's end).
        auto after = std::upper_bound(s.breaks.begin(), s.breaks.end(), offset);
        if (after == s.breaks.end())
            --after;
        if (after == s.breaks.begin())
            ++after;
        std::size_t i = static_cast<std::size_t>(after - s.breaks.begin());
        // A place right after a word, before spaces, takes the word.
        if (!s.wordBefore[i] && s.breaks[i - 1] == offset && i >= 2 && s.wordBefore[i - 1])
            --i;
        const WordSpan span{s.breaks[i - 1], s.breaks[i]};
        return s.trusted(span.begin) && s.trusted(span.end) ? std::optional(span) : std::nullopt;
    });
}

} // namespace quorbel::ui
