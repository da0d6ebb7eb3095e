#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/View.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

class Font;

// One or more lines of text, vertically centred in the bounds as the toolkit's label draws it, and clipped to
// them. The layout is kept between draws until the text, font, width, alignment or line count changes; with
// a line limit it reads only what those lines can show (see TextLayout), measuring included: one line is
// measured at most as wide as its window or the screen.
class Label : public View {
public:
    explicit Label(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    std::shared_ptr<const Font> font() const { return font_; }
    void setFont(std::shared_ptr<const Font> font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // The width multi-line labels wrap at when measuring themselves (0: unlimited).
    double preferredMaxLayoutWidth = 0;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    Color presentationTextColor() const;

protected:
    void drawContent(Canvas& canvas) const override;

private:
    void textChanged();
    double widestLine() const;
    // The layout drawn in `width`, kept until something it depends on changes.
    const TextLayout& layout(double width) const;

    static constexpr auto kTextColorKey =
        static_cast<AnimatableKey>(static_cast<int>(AnimatableKey::firstCustom) + 1);
    std::string text_;
    std::shared_ptr<const Font> font_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    int numberOfLines_ = 1;
    mutable std::optional<TextLayout> layout_;
    mutable double layoutWidth_ = 0;
    // The last widths measured at, and their answers.
    mutable std::optional<std::pair<double, Size>> intrinsicSize_;
    mutable std::optional<std::pair<double, Size>> fittingSize_;
};

} // namespace quorbel::ui
