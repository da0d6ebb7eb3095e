#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/Control.h"

namespace quorbel::ui {
class ImageView;
class Label;
} // namespace quorbel::ui

// One tile of the source panel: an icon over a title; darkens while pressed.
class HomeButton : public quorbel::ui::Control {
public:
    static std::shared_ptr<HomeButton> loadFromNib(const std::string& iconName, const std::string& title);
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    const std::string& title() const;
    const std::shared_ptr<quorbel::ui::ImageView>& iconView() const { return icon_; }

protected:
    HomeButton();

private:
    std::shared_ptr<quorbel::ui::ImageView> icon_;
    std::shared_ptr<quorbel::ui::Label> title_;
};
