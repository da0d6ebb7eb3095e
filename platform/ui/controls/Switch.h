#pragma once

#include <optional>

#include "platform/ui/controls/Control.h"

namespace quorbel::ui {

// An on/off switch of the toolkit's size (51 x 31). A tap flips it and sends valueChanged; setOn does not
// send anything.
class Switch : public Control {
public:
    explicit Switch(Rect frame = {});

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    bool ownsSingleTap() const override { return isEnabled(); }
    std::optional<Color> onTintColor;
    std::optional<Color> thumbTintColor;

    Size intrinsicContentSize() const override { return {51, 31}; }
    Size sizeThatFits(Size) const override { return {51, 31}; }

protected:
    void drawContent(Canvas& canvas) const override;

private:
    bool on_ = false;
};

} // namespace quorbel::ui
