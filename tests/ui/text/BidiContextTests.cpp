#include "platform/ui/text/BidiContext.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorbel::ui {
namespace {

// The characters of a one-line layout left to right as drawn, as byte offsets of a paragraph: those of the
// glyph clusters from `first` on, moved by `shift` (a layout of the paragraph from a cut after its context
// starts `shift` bytes before the cut).
std::vector<std::size_t> drawnFrom(const TextLayout& layout, std::size_t first, std::ptrdiff_t shift) {
    std::vector<std::size_t> drawn;
    for (const PositionedGlyph& g : layout.lines().at(0).glyphs) {
        if (g.cluster < first)
            continue;
        const auto offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(g.cluster) + shift);
        if (drawn.empty() || drawn.back() != offset)
            drawn.push_back(offset);
    }
    return drawn;
}

// Where the glyph clusters of a layout start, in the text's order: a cut inside one (a ligature, or letters
// joined under an override) could not draw the same glyphs.
std::vector<std::size_t> clusterStarts(const TextLayout& layout) {
    std::vector<std::size_t> starts;
    for (const PositionedGlyph& g : layout.lines().at(0).glyphs)
        starts.push_back(g.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// A paragraph cut where any of its glyph clusters starts, and laid out from the cut after its bidi context,
// is drawn in the order the same characters have in the paragraph laid out whole: for every embedding,
// override and isolate opening it (left open, with an embedding inside, closed, or inside an embedding of
// the other direction), in Hebrew, Arabic and Latin words with digits, a percent sign (which follows
// European digits, not Arabic ones) and punctuation, and for paragraphs with no control.
TEST(BidiContext, TextCutInsideAParagraphIsDrawnInTheParagraphsOrder) {
    auto font = Font::systemFont(17);
    struct Script {
        const char* name;
        std::string words[3];
        std::string other; // a word of the other direction
    };
    const Script scripts[] = {
        {"Hebrew", {"\u05e9\u05dc\u05d5\u05dd", "\u05e2\u05d5\u05dc\u05dd", "\u05d8\u05d5\u05d1"}, "abc"},
        {"Arabic",
         {"\u0645\u0631\u062d\u0628\u0627", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645",
          "\u062c\u0645\u064a\u0644"},
         "abc"},
        {"Latin", {"hello", "world", "dark"}, "\u05e9\u05dc\u05d5\u05dd"},
    };
    struct Control {
        const char* name;
        std::string opening, closing;
    };
    const Control controls[] = {
        {"LRE", "\u202a", "\u202c"}, {"RLE", "\u202b", "\u202c"},
        {"LRO", "\u202d", "\u202c"}, {"RLO", "\u202e", "\u202c"},
        {"LRI", "\u2066", "\u2069"}, {"RLI", "\u2067", "\u2069"},
        {"FSI", "\u2068", "\u2069"}, {"none", "", ""},
    };
    for (const Script& s : scripts) {
        const std::string body =
            s.words[0] + " " + s.words[1] + " 123, " + s.other + " " + s.other + " " + s.words[2] + " 45%.";
        for (const Control& c : controls) {
            // Left open (with an embedding inside), closed inside, and nested in an embedding of the other
            // direction.
            const std::string paragraphs[] = {
                c.opening + body + " " + body,
                c.opening + "\u202b" + body + "\u202c " + body + c.closing + " " + body,
                c.opening + body + c.closing + " " + s.other + " " + body,
                s.other + " \u202b" + s.words[1] + " " + c.opening + body + c.closing + " " + s.other +
                    "\u202c " + body,
            };
            for (const std::string& paragraph : paragraphs) {
                const TextLayout whole(paragraph, font, {});
                for (const std::size_t cut : clusterStarts(whole)) {
                    const std::string context = bidiContextBefore(paragraph, 0, cut);
                    const TextLayout part(context + paragraph.substr(cut), font, {});
                    ASSERT_EQ(part.lines().size(), 1u);
                    const auto shift =
                        static_cast<std::ptrdiff_t>(cut) - static_cast<std::ptrdiff_t>(context.size());
                    EXPECT_EQ(drawnFrom(part, context.size(), shift), drawnFrom(whole, cut, 0))
                        << s.name << ", " << c.name << ", cut at " << cut << " of " << paragraph;
                }
            }
        }
    }
}

// A paragraph separator ends the paragraph before it as a newline does: the cut text after one takes its
// direction from its own first strong character, under none of the overrides before the separator.
TEST(BidiContext, NothingCarriesOverAParagraphSeparator) {
    const std::string before = "\u202e\u05e9\u05dc\u05d5\u05dd \u2029"; // 15 bytes
    EXPECT_EQ(bidiContextBefore(before + "abc def", 0, 19), "\u200e");
    EXPECT_EQ(bidiContextBefore(before + " def", 0, 16), "");
}

} // namespace
} // namespace quorbel::ui
