#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <utility>

namespace quorbel::ui {
namespace {

int inkOf(const GlyphAtlas& atlas, const AtlasRect& r) {
    int sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            sum += atlas.pixels()[static_cast<std::size_t>(y) * atlas.width() + x];
    return sum;
}

TEST(GlyphAtlas, CachesGlyphsAndChangesItsRevisionForNewOnes) {
    auto face = Font::systemFont(12)->face();
    GlyphAtlas atlas(128, 128);
    auto glyphs = face->shape("Ab ", 12);
    ASSERT_EQ(glyphs.size(), 3u);
    auto a = atlas.glyph(*face, glyphs[0].glyphIndex, 24);
    ASSERT_TRUE(a);
    EXPECT_GT(a->rect.width, 0);
    EXPECT_GT(a->bearingY, 0);
    EXPECT_GT(inkOf(atlas, a->rect), 0);
    const std::uint64_t revision = atlas.revision();
    auto again = atlas.glyph(*face, glyphs[0].glyphIndex, 24);
    EXPECT_EQ(again->rect, a->rect);
    EXPECT_EQ(atlas.revision(), revision);
    auto larger = atlas.glyph(*face, glyphs[0].glyphIndex, 48);
    EXPECT_NE(larger->rect, a->rect);
    EXPECT_GT(larger->rect.height, a->rect.height);
    EXPECT_NE(atlas.revision(), revision);
    auto space = atlas.glyph(*face, glyphs[2].glyphIndex, 24);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->rect.width, 0);
    EXPECT_FALSE(atlas.glyph(*face, glyphs[0].glyphIndex, 0));
}

// Glyphs handed out in a frame stay valid to its end: a full atlas refuses a new glyph rather than drop them,
// and starts over in the next frame, or when the frame starts over; a frame drawn inside it cannot.
TEST(GlyphAtlas, GrowsKeepingGlyphsAndStartsOverOnlyWhenNoneIsInUse) {
    auto face = Font::systemFont(12)->face();
    auto glyphs = face->shape("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 12);
    GlyphAtlas atlas(32, 128);
    auto first = atlas.glyph(*face, glyphs[0].glyphIndex, 20);
    ASSERT_TRUE(first);
    const int firstInk = inkOf(atlas, first->rect);
    std::size_t i = 1;
    while (atlas.width() < 128 && i < glyphs.size())
        ASSERT_TRUE(atlas.glyph(*face, glyphs[i++].glyphIndex, 20));
    ASSERT_EQ(atlas.width(), 128);
    EXPECT_EQ(atlas.generation(), 0u);
    EXPECT_EQ(inkOf(atlas, first->rect), firstInk);
    EXPECT_EQ(atlas.glyph(*face, glyphs[0].glyphIndex, 20)->rect, first->rect);
    // Larger glyphs in one frame until one has no room.
    auto fillUntilRefused = [&](double from) -> std::optional<std::pair<std::uint32_t, double>> {
        for (double size = from; size < 200; size += 10)
            for (const auto& g : glyphs)
                if (!atlas.glyph(*face, g.glyphIndex, size))
                    return std::make_pair(g.glyphIndex, size);
        return std::nullopt;
    };
    atlas.startFrame();
    auto refused = fillUntilRefused(30);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(atlas.overflowed());
    EXPECT_EQ(atlas.generation(), 0u);
    EXPECT_EQ(inkOf(atlas, first->rect), firstInk);
    // A frame drawn inside this one cannot start over.
    atlas.startFrame();
    EXPECT_FALSE(atlas.startFrameOver());
    EXPECT_FALSE(atlas.glyph(*face, refused->first, refused->second));
    atlas.finishFrame();
    atlas.finishFrame();
    // Nothing is in use in the next frame: the full atlas starts over and takes the glyph.
    atlas.startFrame();
    EXPECT_FALSE(atlas.overflowed());
    EXPECT_TRUE(atlas.glyph(*face, refused->first, refused->second));
    EXPECT_EQ(atlas.generation(), 1u);
    // A frame whose glyphs did not fit starts over itself.
    ASSERT_TRUE(fillUntilRefused(refused->second));
    EXPECT_TRUE(atlas.startFrameOver());
    EXPECT_FALSE(atlas.overflowed());
    EXPECT_EQ(atlas.generation(), 2u);
    atlas.finishFrame();
    EXPECT_EQ(atlas.pixels().size(), static_cast<std::size_t>(atlas.width()) * atlas.height());
    // A glyph larger than the biggest atlas cannot be stored.
    EXPECT_FALSE(atlas.glyph(*face, glyphs[0].glyphIndex, 400));
}

} // namespace
} // namespace quorbel::ui
