/*
 * Pairs a shared FontFace with a point size. Every factory clamps the size and gets its face from
 * the process-wide FontRegistry. Metrics multiply the face's per-point values by the size. When
 * there is no face, fixed ratios stand in and the names read as empty.
 */
#include "platform/ui/text/Font.h"

#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/FontRegistry.h"

#include <algorithm>

namespace quorbel::ui {

namespace {

// Metrics when no font file could be loaded at all, so layout still produces sensible boxes.
constexpr double fallbackAscender = 0.93, fallbackDescender = -0.24, fallbackCapHeight = 0.73;

const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

// This also maps NaN to 0, since NaN > 0 is false.
double validSize(double size) {
    return size > 0 ? size : 0;
}

} // namespace

Font::Font(std::shared_ptr<FontFace> face, double pointSize)
    : face_(std::move(face)), pointSize_(pointSize) {}

std::shared_ptr<const Font> Font::systemFont(double size) {
    return std::make_shared<const Font>(FontRegistry::shared().systemFace(false), validSize(size));
}

std::shared_ptr<const Font> Font::boldSystemFont(double size) {
    return std::make_shared<const Font>(FontRegistry::shared().systemFace(true), validSize(size));
}

std::shared_ptr<const Font> Font::font(const std::string& name, double size) {
    if (auto face = FontRegistry::shared().namedFace(name))
        return std::make_shared<const Font>(std::move(face), validSize(size));
    // The system font's face can itself be null, in which case the fallback metrics apply.
    return systemFont(size);
}

std::shared_ptr<const Font> Font::withSize(double size) const {
    return std::make_shared<const Font>(face_, validSize(size));
}

const std::string& Font::familyName() const {
    return face_ ? face_->familyName() : emptyName();
}
const std::string& Font::fontName() const {
    return face_ ? face_->fontName() : emptyName();
}
bool Font::isBold() const {
    return face_ && face_->isBold();
}

double Font::ascender() const {
    return pointSize_ * (face_ ? face_->ascenderPerPoint() : fallbackAscender);
}
double Font::descender() const {
    return pointSize_ * (face_ ? face_->descenderPerPoint() : fallbackDescender);
}
// With the fallback ratios at 10 points: 9.3 − (−2.4) + 0 = 11.7.
double Font::lineHeight() const {
    double gap = face_ ? face_->lineGapPerPoint() * pointSize_ : 0;
    return ascender() - descender() + gap;
}
double Font::capHeight() const {
    return pointSize_ * (face_ ? face_->capHeightPerPoint() : fallbackCapHeight);
}

} // namespace quorbel::ui
