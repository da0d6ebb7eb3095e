#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::ui {

// A glyph as shaped: index in the face, advance and offset in points for the requested size.
struct ShapedGlyph {
    std::uint32_t glyphIndex = 0;
    std::uint32_t cluster = 0; // byte offset of the source character in the shaped text
    double advance = 0;
    double offsetX = 0;
    double offsetY = 0;
};

// How a run of text is shaped: its direction, and its script as an ISO 15924 tag (HarfBuzz's hb_script_t;
// 0: guessed from the run's first character that has one).
struct ShapingOptions {
    bool rightToLeft = false;
    std::uint32_t script = 0;
};

// Coverage of one glyph rendered by FreeType: bearings in pixels, rows top-down.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int bearingX = 0;
    int bearingY = 0;
    std::vector<std::uint8_t> pixels;
};

// One font file loaded with FreeType and HarfBuzz; shared by every size. Main thread only.
class FontFace {
public:
    // nullptr when the file cannot be loaded.
    static std::shared_ptr<FontFace> load(const std::string& path, int index, std::string familyName,
                                          std::string fontName, bool bold);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return path_; }
    const std::string& familyName() const { return familyName_; }
    const std::string& fontName() const { return fontName_; }
    bool isBold() const { return bold_; }

    // Metrics per point of size (multiply by the point size).
    double ascenderPerPoint() const { return ascender_; }
    double descenderPerPoint() const { return descender_; }
    double lineGapPerPoint() const { return lineGap_; }
    double capHeightPerPoint() const { return capHeight_; }

    // Whether the face maps codepoint to a glyph of its own (not the missing-glyph box).
    bool hasGlyph(char32_t codepoint) const;
    // The advance of the face's own glyph for codepoint per point of size, before shaping; nullopt when the
    // face has none.
    std::optional<double> nominalAdvancePerPoint(char32_t codepoint) const;
    // The bytes [begin, end) of UTF-8 text shaped at size points; the text around them is context for
    // shaping, and clusters are byte offsets in the whole text. Glyphs come in visual order, left to right:
    // a right-to-left run's clusters descend.
    std::vector<ShapedGlyph> shape(const std::string& utf8, double size, std::size_t begin = 0,
                                   std::size_t end = std::string::npos, ShapingOptions options = {});
    // Coverage of a glyph at pixelSize pixels per em.
    GlyphBitmap rasterize(std::uint32_t glyphIndex, double pixelSize);

    // Bytes of text every face has shaped since the process started: the work layouts have done.
    static std::uint64_t shapedBytes();

private:
    FontFace() = default;
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::string familyName_;
    std::string fontName_;
    bool bold_ = false;
    double ascender_ = 0;
    double descender_ = 0;
    double lineGap_ = 0;
    double capHeight_ = 0;
};

} // namespace quorbel::ui
