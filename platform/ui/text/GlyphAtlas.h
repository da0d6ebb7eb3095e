#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorbel::ui {

class FontFace;

// A rectangle in atlas pixels.
struct AtlasRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AtlasRect&) const = default;
};

// A rasterised glyph: where its coverage lies in the atlas and how it sits on the pen position
// (bearingX right of the pen, bearingY above the baseline, both in pixels).
struct AtlasGlyph {
    AtlasRect rect;
    int bearingX = 0;
    int bearingY = 0;
};

// 8-bit coverage for glyphs, packed in shelves into one texture-sized image the compositors upload when its
// revision changes. When full, it grows (up to maxSize); full at its largest, it starts over only when no
// glyph is in use: glyphs handed out stay valid until the next startFrame(), so that a frame (or a coverage
// image) never samples a glyph that another one replaced. A glyph that does not fit beside those in use is
// refused, and overflowed() says so: the compositor then clears the atlas and draws the frame once more, so
// what fits of it is drawn in order. generation() changes whenever glyphs already handed out become invalid.
class GlyphAtlas {
public:
    explicit GlyphAtlas(int initialSize = 512, int maxSize = 4096);

    // The process-wide atlas the compositor draws from.
    static GlyphAtlas& shared();

    // Rasterises on first use. nullopt when the glyph cannot be rendered or has no room; a glyph without ink
    // (space) gives an empty rect.
    std::optional<AtlasGlyph> glyph(FontFace& face, std::uint32_t glyphIndex, double pixelSize);

    // A frame begins: when no other frame is being drawn, the glyphs handed out so far are no longer in use
    // and a full atlas may start over. Frames nest (a compositor drawing a backdrop inside another's frame):
    // the glyphs of the outer one stay in use. Each startFrame() is paired with a finishFrame().
    void startFrame();
    void finishFrame();
    // Whether a glyph was refused in this frame because glyphs in use filled the atlas.
    bool overflowed() const { return overflowed_; }
    // Empties the atlas for the frame being drawn to be drawn again, its own glyphs alone; false (and
    // nothing done) inside another frame, whose glyphs are in use.
    bool startFrameOver();
    // Drops every glyph.
    void clear();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Changes whenever the pixels change: a compositor uploads them when it last saw another revision.
    std::uint64_t revision() const { return revision_; }
    std::uint64_t generation() const { return generation_; }

private:
    struct Key {
        const FontFace* face;
        std::uint32_t glyph;
        std::int64_t size64; // pixel size in 1/64 px
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::optional<AtlasRect> allocate(int w, int h);
    void grow();

    int width_;
    int height_;
    int maxSize_;
    std::vector<std::uint8_t> pixels_;
    int shelfX_ = 0;
    int shelfY_ = 0;
    int shelfHeight_ = 0;
    std::uint64_t revision_ = 0;
    int frames_ = 0; // frames being drawn
    bool inUse_ = false;
    bool overflowed_ = false;
    std::uint64_t generation_ = 0;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
};

} // namespace quorbel::ui
