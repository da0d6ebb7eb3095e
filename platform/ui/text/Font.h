#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorbel::ui {

class FontFace;

// A typeface at a size in points. Faces come from fontconfig; the system font is a sans family
// ("DejaVu Sans" when present). Metrics are in points; descender is negative, as on the phone toolkit.
class Font {
public:
    static std::shared_ptr<const Font> systemFont(double size);
    static std::shared_ptr<const Font> boldSystemFont(double size);
    // The named family or full name ("DejaVu Sans Bold"); the system font at that size when nothing matches.
    static std::shared_ptr<const Font> font(const std::string& name, double size);

    std::shared_ptr<const Font> withSize(double size) const;

    const std::string& familyName() const;
    const std::string& fontName() const;
    double pointSize() const { return pointSize_; }
    bool isBold() const;

    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;

    // The face shared by every size of this typeface (shaping and rasterisation live there).
    const std::shared_ptr<FontFace>& face() const { return face_; }

    Font(std::shared_ptr<FontFace> face, double pointSize);

private:
    std::shared_ptr<FontFace> face_;
    double pointSize_;
};

} // namespace quorbel::ui
