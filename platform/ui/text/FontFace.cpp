/*
 * Opens one font file twice: once through FreeType for metrics and rasterising, and once through
 * HarfBuzz for shaping. Both handles live in Handles, which the FontFace owns. load stores metrics
 * normalised per em. shape turns unscaled font-unit positions into points for the requested size.
 * rasterize sets FreeType's size only when it differs from the last one used, so alternating sizes
 * reset it on each call. A single FreeType library serves the process, and a plain counter totals
 * the bytes shaped.
 */
#include "platform/ui/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace quorbel::ui {

namespace {

// One FreeType library for the process; faces keep it alive through the shared pointer.
std::shared_ptr<FT_LibraryRec_> freetype() {
    // Initialised once. If FreeType fails to start, the empty pointer stays for the process, and
    // every load returns nullptr.
    static std::shared_ptr<FT_LibraryRec_> library = [] {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0)
            return std::shared_ptr<FT_LibraryRec_>();
        return std::shared_ptr<FT_LibraryRec_>(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    }();
    return library;
}

// Not atomic; it relies on faces being used from one thread.
std::uint64_t shapedByteCount = 0;

} // namespace

struct FontFace::Handles {
    std::shared_ptr<FT_LibraryRec_> library;
    FT_Face face = nullptr;
    // Its scale is set to units_per_EM in load, so advances and offsets come out in font units.
    hb_font_t* shaper = nullptr; // unscaled: positions come out in font units
    double unitsPerEm = 1000;
    // −1 forces the first rasterize to set a size.
    double renderedPixelSize = -1;

    // The `library` member is destroyed after this body runs, so the face is finished while this
    // Handles still holds a reference to the library.
    ~Handles() {
        if (shaper)
            hb_font_destroy(shaper);
        if (face)
            FT_Done_Face(face);
    }
};

std::shared_ptr<FontFace> FontFace::load(const std::string& path, int index, std::string familyName,
                                         std::string fontName, bool bold) {
    // Every early return below frees whatever has been opened through this owner.
    auto handles = std::make_unique<Handles>();
    handles->library = freetype();
    if (!handles->library)
        return nullptr;
    if (FT_New_Face(handles->library.get(), path.c_str(), index, &handles->face) != 0) {
        // This keeps the destructor from calling FT_Done_Face on a face that failed to open.
        handles->face = nullptr;
        return nullptr;
    }
    FT_Face face = handles->face;
    // Bitmap-only faces are rejected, and a zero em would divide every metric below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return nullptr;
    handles->unitsPerEm = face->units_per_EM;

    // HarfBuzz counts references, so the blob and face live on inside the font after the local
    // references are destroyed.
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    handles->shaper = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_font_set_scale(handles->shaper, face->units_per_EM, face->units_per_EM);

    std::shared_ptr<FontFace> result(new FontFace());
    const double em = handles->unitsPerEm;
    result->ascender_ = face->ascender / em;
    result->descender_ = face->descender / em;
    // The line gap is the part of `height` beyond ascender − descender, clamped at zero. With em
    // 2048, ascender 1901, descender −483 and height 2384, the gap is 0.
    result->lineGap_ = std::fmax(0.0, (face->height - face->ascender + face->descender) / em);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Only OS/2 table version 2 and later carry sCapHeight; otherwise 0.7 em is used.
    result->capHeight_ = os2 && os2->version >= 2 && os2->sCapHeight > 0 ? os2->sCapHeight / em : 0.7;
    result->path_ = path;
    result->familyName_ = std::move(familyName);
    result->fontName_ = std::move(fontName);
    result->bold_ = bold;
    result->handles_ = std::move(handles);
    return result;
}

FontFace::~FontFace() = default;

bool FontFace::hasGlyph(char32_t codepoint) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph box, so mapping to it counts as absent.
    return hb_font_get_nominal_glyph(handles_->shaper, codepoint, &glyph) && glyph != 0;
}

std::optional<double> FontFace::nominalAdvancePerPoint(char32_t codepoint) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(handles_->shaper, codepoint, &glyph) || glyph == 0)
        return std::nullopt;
    return hb_font_get_glyph_h_advance(handles_->shaper, glyph) / handles_->unitsPerEm;
}

std::uint64_t FontFace::shapedBytes() {
    return shapedByteCount;
}

std::vector<ShapedGlyph> FontFace::shape(const std::string& utf8, double size, std::size_t begin,
                                         std::size_t end, ShapingOptions options) {
    std::vector<ShapedGlyph> glyphs;
    // The default npos end becomes the text's size. An empty or inverted range returns no glyphs
    // and adds nothing to the counter.
    end = std::min(end, utf8.size());
    if (begin >= end)
        return glyphs;
    shapedByteCount += end - begin;
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text goes into the buffer with only [begin, end) as the item, so HarfBuzz sees the
    // neighbours as context and reports clusters as byte offsets in the whole text.
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), static_cast<unsigned>(begin),
                       static_cast<int>(end - begin));
    // The script is set before guessing so the guess fills in only what is still unset. The
    // direction is then overridden after the guess.
    if (options.script != 0)
        hb_buffer_set_script(buffer, static_cast<hb_script_t>(options.script));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, options.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(handles_->shaper, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // At 12 points with 1000 units per em, an advance of 500 units becomes 6 points.
    const double toPoints = size / handles_->unitsPerEm;
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance * toPoints,
                          positions[i].x_offset * toPoints, positions[i].y_offset * toPoints});
    hb_buffer_destroy(buffer);
    return glyphs;
}

GlyphBitmap FontFace::rasterize(std::uint32_t glyphIndex, double pixelSize) {
    GlyphBitmap bitmap;
    FT_Face face = handles_->face;
    if (handles_->renderedPixelSize != pixelSize) {
        // The size is given in 26.6 fixed point at 72 dpi, so points equal pixels; 13.5 pixels
        // becomes 864.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) != 0)
            return bitmap;
        handles_->renderedPixelSize = pixelSize;
    }
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_LIGHT) != 0)
        return bitmap;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return bitmap;
    const FT_Bitmap& source = face->glyph->bitmap;
    // Only 8-bit grey coverage is copied; any other mode gives an empty bitmap.
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY)
        return bitmap;
    bitmap.width = static_cast<int>(source.width);
    bitmap.height = static_cast<int>(source.rows);
    bitmap.bearingX = face->glyph->bitmap_left;
    bitmap.bearingY = face->glyph->bitmap_top;
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        // FreeType rows are `pitch` bytes apart, which can exceed the width, so rows are copied
        // one at a time into a packed buffer.
        const unsigned char* row = source.buffer + static_cast<std::ptrdiff_t>(y) * source.pitch;
        std::copy(row, row + bitmap.width,
                  bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width);
    }
    return bitmap;
}

} // namespace quorbel::ui
