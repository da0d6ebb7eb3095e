#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/controls/Control.h"

// One row of the blending picker: a separator line, the mode name and the mark under it. Highlighted shows
// the selected look (mark visible, black name), otherwise the normal look (no mark, white name).
class BlendingButton : public quorbel::ui::Control {
public:
    static constexpr double kHeight = 30;

    static std::shared_ptr<BlendingButton> loadFromNib();

    std::shared_ptr<quorbel::ui::View> topLine() const { return topLine_.lock(); }
    std::shared_ptr<quorbel::ui::Label> labelView() const { return labelView_.lock(); }
    std::shared_ptr<quorbel::ui::View> underlabelView() const { return underlabelView_.lock(); }

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

protected:
    BlendingButton();

private:
    void build();

    std::weak_ptr<quorbel::ui::View> topLine_;
    std::weak_ptr<quorbel::ui::Label> labelView_;
    std::weak_ptr<quorbel::ui::View> underlabelView_;
};
