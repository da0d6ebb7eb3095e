/*
 * Builds a blending-picker row in code. loadFromNib constructs the row and calls build, which adds
 * the separator line, the mark and the name label and keeps weak handles to them. setHighlighted
 * swaps the row between its two looks, and layoutSubviews places the three parts from the current
 * bounds.
 */
#include "Editor/Menu/BlendingButton.h"

#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

BlendingButton::BlendingButton() : Control(Rect{0, 0, 120, kHeight}) {}

std::shared_ptr<BlendingButton> BlendingButton::loadFromNib() {
    std::shared_ptr<BlendingButton> row(new BlendingButton());
    row->build();
    return row;
}

void BlendingButton::build() {
    // The picker's recognisers own the touches; the rows only show the looks.
    setUserInteractionEnabled(false);
    auto line = std::make_shared<View>();
    line->setBackgroundColor(Color::white(1, 0.15));
    auto mark = std::make_shared<View>();
    mark->setBackgroundColor(Color::white());
    mark->setAlpha(0);
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(14));
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::center);
    addSubview(line);
    addSubview(mark);
    addSubview(label);
    topLine_ = line;
    underlabelView_ = mark;
    labelView_ = label;
}

void BlendingButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    if (auto mark = underlabelView())
        mark->setAlpha(highlighted ? 1 : 0);
    if (auto label = labelView())
        label->setTextColor(highlighted ? Color::black() : Color::white());
}

void BlendingButton::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    // A one-point line indented 10 on each side; a 120-wide row gets a 100-wide line starting at x
    // 10.
    if (auto line = topLine())
        line->setFrame({10, 0, b.width() - 20, 1});
    if (auto mark = underlabelView()) {
        // An inset of 8 by 3 and a radius of half the inset height make a pill shape: a 30-point
        // row gives a mark 24 tall with radius 12.
        mark->setFrame(b.insetBy(8, 3));
        mark->setCornerRadius((b.height() - 6) / 2);
    }
    if (auto label = labelView())
        label->setFrame(b);
}
