#include "platform/ui/text/BidiContext.h"

#include "platform/ui/text/Character.h"
#include "platform/ui/text/TextReach.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorbel::ui {

namespace {

constexpr char32_t kLeftToRightEmbedding = 0x202A, kRightToLeftEmbedding = 0x202B, kPopFormatting = 0x202C,
                   kLeftToRightOverride = 0x202D, kRightToLeftOverride = 0x202E;
constexpr char32_t kLeftToRightIsolate = 0x2066, kRightToLeftIsolate = 0x2067, kFirstStrongIsolate = 0x2068,
                   kPopIsolate = 0x2069;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr std::string_view kLeftToRightMark = "\u200E", kRightToLeftMark = "\u200F",
                           kArabicLetterMark = "\u061C";
// The deepest embedding level the algorithm opens.
constexpr int kMaxDepth = 125;

enum class Strong { none, leftToRight, rightToLeft, arabic };

Strong strongOf(char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
        return Strong::leftToRight;
    case U_RIGHT_TO_LEFT:
        return Strong::rightToLeft;
    case U_RIGHT_TO_LEFT_ARABIC:
        return Strong::arabic;
    default:
        return Strong::none;
    }
}

bool opensIsolate(char32_t c) {
    return c == kLeftToRightIsolate || c == kRightToLeftIsolate || c == kFirstStrongIsolate;
}

// An explicit formatting character and where its three bytes start.
struct Control {
    char32_t c = 0;
    std::size_t at = 0;
    std::size_t matchingPop = 0; // of an isolate: where its matching pop stands, or the scan's end
};

// The explicit formatting characters of [from, to), after the last paragraph separator there, with each
// isolate's matching pop. They all are E2 80 xx or E2 81 xx in UTF-8: only those bytes are looked at.
std::vector<Control> controlsIn(std::string_view text, std::size_t& from, std::size_t to) {
    std::vector<Control> controls;
    const char* data = text.data();
    for (std::size_t i = from; i < to;) {
        const void* found = std::memchr(data + i, 0xE2, to - i);
        if (!found)
            break;
        i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (i + 3 > to) // a control ends before `to`
            break;
        const auto second = static_cast<unsigned char>(data[i + 1]),
                   third = static_cast<unsigned char>(data[i + 2]);
        const char32_t c =
            second == 0x80 || second == 0x81 ? 0x2000 + ((second & 1) << 6) + (third & 0x3F) : 0;
        const bool explicitControl = (c >= kLeftToRightEmbedding && c <= kRightToLeftOverride) ||
                                     (c >= kLeftToRightIsolate && c <= kPopIsolate);
        if ((third & 0xC0) == 0x80 && c == kParagraphSeparator) {
            controls.clear();
            from = i + 3;
        } else if ((third & 0xC0) == 0x80 && explicitControl) {
            controls.push_back({c, i, to});
        }
        i += 1;
    }
    std::vector<std::size_t> open; // isolates, by index
    for (std::size_t k = 0; k < controls.size(); ++k) {
        if (opensIsolate(controls[k].c)) {
            open.push_back(k);
        } else if (controls[k].c == kPopIsolate && !open.empty()) {
            controls[open.back()].matchingPop = controls[k].at;
            open.pop_back();
        }
    }
    return controls;
}

// The first strong character of [from, to) outside isolates, stepping over each isolate to its matching pop.
Strong firstStrong(std::string_view text, std::size_t from, std::size_t to,
                   const std::vector<Control>& controls) {
    auto next = std::lower_bound(controls.begin(), controls.end(), from,
                                 [](const Control& c, std::size_t at) { return c.at < at; });
    for (std::size_t i = from; i < to;) {
        if (next != controls.end() && next->at == i) {
            i = opensIsolate(next->c) ? next->matchingPop : i;
            while (next != controls.end() && next->at <= i)
                ++next;
            if (i >= to)
                break;
        }
        std::size_t length = 1;
        if (const Strong s = strongOf(decodeCharacter(text, i, length)); s != Strong::none)
            return s;
        i += length;
    }
    return Strong::none;
}

// The last strong character of [from, to), stepping back over isolates closed there.
Strong lastStrong(std::string_view text, std::size_t from, std::size_t to) {
    int closed = 0;
    for (std::size_t i = to; i > from;) {
        i = characterStartAtOrBefore(text, i - 1);
        std::size_t length = 1;
        const char32_t c = decodeCharacter(text, i, length);
        if (c == kPopIsolate)
            ++closed;
        else if (opensIsolate(c) && closed > 0)
            --closed;
        else if (const Strong s = strongOf(c); s != Strong::none && closed == 0)
            return s;
    }
    return Strong::none;
}

// The explicit embedding state at the cut, by rules X1 to X8 of the algorithm.
struct Opened {
    char32_t c = 0; // as written before the cut text
    int level = 0;
    bool isolate = false, overrides = false;
    std::size_t contentStart = 0;  // where what it holds starts
    std::size_t outerRunStart = 0; // the level run it interrupts, which goes on after it when it is empty
    int outerStartLevel = 0;       // or is an isolate
};

struct EmbeddingState {
    std::vector<Opened> stack;
    int paragraphLevel = 0;
    int overflowIsolates = 0, overflowEmbeddings = 0, validIsolates = 0;
    std::size_t runStart = 0; // of the level run the cut falls in
    int startLevel = 0;       // the higher of the levels on either side of the run's start: its direction

    int level() const { return stack.empty() ? paragraphLevel : stack.back().level; }
    int nextLevel(bool rightToLeft) const {
        const int l = level() + 1;
        return rightToLeft == (l % 2 == 1) ? l : l + 1;
    }
    bool valid(int level) const {
        return level <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0;
    }
    void push(Opened opened) {
        opened.outerRunStart = runStart;
        opened.outerStartLevel = startLevel;
        runStart = opened.contentStart;
        startLevel = opened.level;
        stack.push_back(opened);
    }
    // Back to the run the last opened interrupted when nothing was in it or it was an isolate, else a new
    // run after the pop.
    void pop(std::size_t after) {
        const Opened last = stack.back();
        stack.pop_back();
        if (last.isolate || after == last.contentStart) {
            runStart = last.outerRunStart;
            startLevel = last.outerStartLevel;
        } else {
            runStart = after;
            startLevel = last.level;
        }
    }
};

void apply(EmbeddingState& state, const Control& control, std::string_view text, std::size_t cut,
           const std::vector<Control>& controls) {
    const char32_t c = control.c;
    const std::size_t after = control.at + 3;
    switch (c) {
    case kLeftToRightEmbedding:
    case kRightToLeftEmbedding:
    case kLeftToRightOverride:
    case kRightToLeftOverride: {
        const bool rightToLeft = c == kRightToLeftEmbedding || c == kRightToLeftOverride;
        const int level = state.nextLevel(rightToLeft);
        if (state.valid(level))
            state.push({c, level, false, c == kLeftToRightOverride || c == kRightToLeftOverride, after});
        else if (state.overflowIsolates == 0)
            ++state.overflowEmbeddings;
        break;
    }
    case kLeftToRightIsolate:
    case kRightToLeftIsolate:
    case kFirstStrongIsolate: {
        char32_t written = c;
        if (c == kFirstStrongIsolate) {
            // Its direction is its contents' first strong character: known when it comes before the cut.
            const Strong s = firstStrong(text, after, std::min(control.matchingPop, cut), controls);
            if (s != Strong::none)
                written = s == Strong::leftToRight ? kLeftToRightIsolate : kRightToLeftIsolate;
        }
        const int level = state.nextLevel(written == kRightToLeftIsolate);
        if (state.valid(level)) {
            ++state.validIsolates;
            state.push({written, level, true, false, after});
        } else {
            ++state.overflowIsolates;
        }
        break;
    }
    case kPopIsolate:
        if (state.overflowIsolates > 0) {
            --state.overflowIsolates;
        } else if (state.validIsolates > 0) {
            state.overflowEmbeddings = 0;
            while (!state.stack.back().isolate)
                state.stack.pop_back();
            state.pop(after);
            --state.validIsolates;
        }
        break;
    case kPopFormatting:
        if (state.overflowIsolates > 0)
            break;
        if (state.overflowEmbeddings > 0)
            --state.overflowEmbeddings;
        else if (!state.stack.empty() && !state.stack.back().isolate)
            state.pop(after);
        break;
    default:
        break;
    }
}

void appendUtf8(std::string& out, char32_t c) {
    // Every control written is in U+2000 to U+2FFF: three bytes.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

std::string_view markOf(Strong s) {
    switch (s) {
    case Strong::leftToRight:
        return kLeftToRightMark;
    case Strong::rightToLeft:
        return kRightToLeftMark;
    case Strong::arabic:
        return kArabicLetterMark;
    case Strong::none:
        break;
    }
    return {};
}

} // namespace

std::string bidiContextBefore(std::string_view text, std::size_t paragraphStart, std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset <= paragraphStart)
        return {};
    std::size_t start = paragraphStart;
    const std::vector<Control> controls = controlsIn(text, start, offset);
    const Strong paragraph = firstStrong(text, start, offset, controls);

    EmbeddingState state;
    state.paragraphLevel = paragraph == Strong::leftToRight || paragraph == Strong::none ? 0 : 1;
    state.runStart = start;
    state.startLevel = state.paragraphLevel;
    for (const Control& control : controls)
        apply(state, control, text, offset, controls);

    // Each level open at the cut gets a mark for the strong direction its run has there, before what opens
    // the next level: the text after the cut goes on in that run, or the outer run after an isolate closes,
    // and an embedding closed in it ends a run that was not empty.
    std::string context(markOf(paragraph));
    // A mark inside a first strong isolate would give it its direction; outside isolates, where the cut text
    // still gives the paragraph its direction, it would give the paragraph its own.
    bool firstStrongUnknown = paragraph == Strong::none, insideFirstStrong = false;
    for (std::size_t k = 0; k <= state.stack.size(); ++k) {
        const bool top = k == state.stack.size();
        if (k > 0) {
            const Opened& opened = state.stack[k - 1];
            appendUtf8(context, opened.c);
            insideFirstStrong = insideFirstStrong || opened.c == kFirstStrongIsolate;
            firstStrongUnknown = firstStrongUnknown && !opened.isolate;
        }
        if (firstStrongUnknown || insideFirstStrong)
            continue;
        const std::size_t runStart = top ? state.runStart : state.stack[k].outerRunStart;
        const int startLevel = top ? state.startLevel : state.stack[k].outerStartLevel;
        const std::size_t end = top ? offset : state.stack[k].contentStart - 3;
        Strong last = Strong::none;
        if (k > 0 && state.stack[k - 1].overrides)
            last = state.stack[k - 1].level % 2 == 1 ? Strong::rightToLeft : Strong::leftToRight;
        else
            last = lastStrong(text, runStart, end);
        if (last == Strong::none)
            last = startLevel % 2 == 1 ? Strong::rightToLeft : Strong::leftToRight;
        // Right after the paragraph's own mark, the same mark would say nothing more.
        if (k > 0 || last != paragraph)
            context += markOf(last);
    }
    return context;
}

} // namespace quorbel::ui
