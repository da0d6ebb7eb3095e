/*
 * Packs rasterised 8-bit glyph coverage into one image, keyed by face pointer, glyph index and
 * pixel size in 1/64 px. glyph() answers from the cache, or else rasterises through the face and
 * copies the rows into a rectangle from allocate(). allocate() shelf-packs, and when full it grows
 * the image, clears it, or refuses, depending on whether glyphs are in use. startFrame and
 * finishFrame count nesting in frames_, so inUse_ and overflowed_ reset only when the outermost
 * frame starts. revision_ moves on every pixel change, and generation_ only when clear()
 * invalidates handed-out rects.
 */
#include "platform/ui/text/GlyphAtlas.h"

#include "platform/ui/text/FontFace.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorbel::ui {

namespace {
constexpr int padding = 1; // keeps bilinear sampling of one glyph from bleeding into the next
}

// Mixes the face pointer's hash with one 64-bit value holding the glyph in its high half and the
// size in its low half, using the golden-ratio hash-combine step.
std::size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.face);
    h ^= std::hash<std::uint64_t>()((static_cast<std::uint64_t>(k.glyph) << 32) ^
                                    static_cast<std::uint64_t>(k.size64)) +
         0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Each side is at least 16, and maxSize_ is at least the starting width, so grow() never shrinks.
// For example, GlyphAtlas(8, 4) is 16×16 with maxSize_ 16.
GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : width_(std::max(16, initialSize)), height_(std::max(16, initialSize)),
      maxSize_(std::max(maxSize, width_)), pixels_(static_cast<std::size_t>(width_) * height_, 0) {}

GlyphAtlas& GlyphAtlas::shared() {
    // Allocated once and never destroyed, so the atlas remains usable during static destruction.
    static GlyphAtlas* atlas = new GlyphAtlas();
    return *atlas;
}

std::optional<AtlasGlyph> GlyphAtlas::glyph(FontFace& face, std::uint32_t glyphIndex, double pixelSize) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(pixelSize > 0))
        return std::nullopt;
    // Sizes are rounded to 1/64 px. For example, 12.3 px gives lround(787.2) = 787, so nearby
    // sizes share one entry.
    Key key{&face, glyphIndex, static_cast<std::int64_t>(std::lround(pixelSize * 64))};
    if (auto found = glyphs_.find(key); found != glyphs_.end()) {
        inUse_ = true;
        return found->second;
    }
    // Rasterised at the rounded size rather than pixelSize, so the bitmap matches what the key
    // stands for.
    GlyphBitmap bitmap = face.rasterize(glyphIndex, key.size64 / 64.0);
    AtlasGlyph result{{}, bitmap.bearingX, bitmap.bearingY};
    if (bitmap.width > 0 && bitmap.height > 0) {
        // Refused before allocate(), since no growing or clearing could ever make room for it.
        if (bitmap.width + 2 * padding > maxSize_ || bitmap.height + 2 * padding > maxSize_)
            return std::nullopt;
        std::optional<AtlasRect> rect = allocate(bitmap.width, bitmap.height);
        if (!rect)
            return std::nullopt;
        for (int y = 0; y < bitmap.height; ++y)
            std::copy_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width, bitmap.width,
                        pixels_.begin() + static_cast<std::ptrdiff_t>(rect->y + y) * width_ + rect->x);
        result.rect = *rect;
        ++revision_;
    }
    // Inkless glyphs are cached as well, with an empty rect, so a space is rasterised only once.
    glyphs_.emplace(key, result);
    inUse_ = true;
    return result;
}

void GlyphAtlas::startFrame() {
    // Only the outermost frame releases the glyphs in use; a nested frame just deepens the count.
    if (frames_++ > 0)
        return;
    inUse_ = false;
    overflowed_ = false;
}

void GlyphAtlas::finishFrame() {
    // Clamped at zero.
    frames_ = std::max(0, frames_ - 1);
}

bool GlyphAtlas::startFrameOver() {
    // Inside a nested frame the outer frame's glyphs are still sampled, so clearing is not
    // allowed.
    if (frames_ > 1)
        return false;
    clear();
    inUse_ = false;
    overflowed_ = false;
    return true;
}

// Shelf packing: glyphs fill rows left to right; a row is as tall as its tallest glyph.
std::optional<AtlasRect> GlyphAtlas::allocate(int w, int h) {
    const int paddedW = w + 2 * padding, paddedH = h + 2 * padding;
    // Each pass places the glyph, grows, clears or gives up; the cap of 16 bounds the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The glyph does not fit in the rest of this shelf, so a new shelf opens below the tallest
        // glyph of this one.
        if (shelfX_ + paddedW > width_) {
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfX_ + paddedW <= width_ && shelfY_ + paddedH <= height_) {
            AtlasRect rect{shelfX_ + padding, shelfY_ + padding, w, h};
            shelfX_ += paddedW;
            shelfHeight_ = std::max(shelfHeight_, paddedH);
            return rect;
        }
        // Growing is preferred. Clearing happens only when no glyph is in use, and it bumps
        // generation_.
        if (width_ < maxSize_ || height_ < maxSize_) {
            grow();
        } else if (inUse_) {
            overflowed_ = true;
            return std::nullopt;
        } else {
            clear();
        }
    }
    return std::nullopt;
}

// Doubles the atlas; glyphs keep their pixel positions, so rects already handed out stay valid.
void GlyphAtlas::grow() {
    // Each side doubles, capped at maxSize_: 512 becomes 1024, and 4096 stays at 4096.
    int newWidth = std::min(width_ * 2, maxSize_);
    int newHeight = std::min(height_ * 2, maxSize_);
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(newWidth) * newHeight, 0);
    // Rows are copied to the same x and y in the wider image, which is what keeps earlier rects
    // valid.
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_,
                    grown.begin() + static_cast<std::ptrdiff_t>(y) * newWidth);
    pixels_ = std::move(grown);
    width_ = newWidth;
    height_ = newHeight;
    ++revision_;
}

void GlyphAtlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    // Every rect handed out so far is now invalid; generation_ tells holders to drop them.
    ++generation_;
    ++revision_;
}

} // namespace quorbel::ui
