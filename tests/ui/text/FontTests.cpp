/*
 * Checks that the system fonts and fonts looked up by name resolve through fontconfig to DejaVu
 * families, and that their metrics are in points and scale linearly with the point size.
 */
#include "platform/ui/text/Font.h"

#include <gtest/gtest.h>

namespace quorbel::ui {
namespace {

TEST(Font, SystemFontsComeFromTheSansFamilyWithMetricsInPoints) {
    for (bool bold : {false, true}) {
        auto font = bold ? Font::boldSystemFont(17) : Font::systemFont(17);
        ASSERT_TRUE(font->face()) << "no font found through fontconfig";
        EXPECT_EQ(font->familyName(), "DejaVu Sans");
        EXPECT_EQ(font->isBold(), bold);
        EXPECT_EQ(font->pointSize(), 17);
        // At 17 points the ascender must be above 13.6 and the descender between -6.8 and 0.
        EXPECT_GT(font->ascender(), 0.8 * 17);
        EXPECT_LT(font->descender(), 0);
        EXPECT_GT(font->descender(), -0.4 * 17);
        // The 1e-9 slack lets the line height equal ascender minus descender despite rounding.
        EXPECT_GE(font->lineHeight(), font->ascender() - font->descender() - 1e-9);
        EXPECT_LT(font->lineHeight(), 1.5 * 17);
        EXPECT_GT(font->capHeight(), 0.5 * 17);
        EXPECT_LT(font->capHeight(), font->ascender());
        // Metrics scale with the size; the face is shared.
        auto big = font->withSize(34);
        EXPECT_EQ(big->face(), font->face());
        EXPECT_NEAR(big->lineHeight(), 2 * font->lineHeight(), 1e-9);
        EXPECT_NEAR(big->descender(), 2 * font->descender(), 1e-9);
    }
    // Regular and bold come from different faces, not from one face drawn bold.
    EXPECT_NE(Font::systemFont(12)->face(), Font::boldSystemFont(12)->face());
}

TEST(Font, NamedFontsByFamilyFullOrPostScriptNameAndFallback) {
    struct Case {
        const char* name;
        const char* family;
        bool bold;
    };
    // The names cover a family in exact case, a family in lower case, a full name, and a
    // PostScript name. An unknown name and an empty one both fall back to regular DejaVu Sans.
    const Case cases[] = {
        {"DejaVu Sans Mono", "DejaVu Sans Mono", false}, {"dejavu serif", "DejaVu Serif", false},
        {"DejaVu Sans Bold", "DejaVu Sans", true},       {"DejaVuSans-Bold", "DejaVu Sans", true},
        {"No Such Typeface", "DejaVu Sans", false},      {"", "DejaVu Sans", false},
    };
    for (const Case& c : cases) {
        auto font = Font::font(c.name, 13);
        ASSERT_TRUE(font->face()) << c.name;
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        EXPECT_EQ(font->isBold(), c.bold) << c.name;
        EXPECT_EQ(font->pointSize(), 13) << c.name;
    }
}

} // namespace
} // namespace quorbel::ui
