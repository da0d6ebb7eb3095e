#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Control.h"

class MenuButtonDescriptor;

// One round button of a menu row: a circle showing an icon or a number, a caption under it, and an inverted
// look while selected (at once) or pressed (faded in 0.1 s; ignored while selected).
class MenuButton : public quorbel::ui::Control {
public:
    enum class ButtonType : int { icon = 0, label = 1 };

    // Width of every button; required, so a row's width is the sum of its buttons and gaps.
    static constexpr double kWidth = 60;
    static constexpr double kCircle = 46;

    // The button as its interface resource builds it: circle, icon, number and caption, normal look.
    static std::shared_ptr<MenuButton> loadFromNib();

    std::shared_ptr<quorbel::ui::Label> bottomLabel() const { return bottomLabel_.lock(); }
    std::shared_ptr<quorbel::ui::View> iconContainer() const { return iconContainer_.lock(); }
    std::shared_ptr<quorbel::ui::ImageView> iconView() const { return iconView_.lock(); }
    std::shared_ptr<quorbel::ui::Label> labelView() const { return labelView_.lock(); }

    ButtonType type() const { return type_; }
    void setType(ButtonType type);
    int value() const { return value_; }
    void setValue(int value);

    // Shows a descriptor; leaves `value` as it is.
    virtual void configure(const MenuButtonDescriptor& descriptor);

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

protected:
    MenuButton();

private:
    void applyLook(bool active);
    void build();

    std::weak_ptr<quorbel::ui::Label> bottomLabel_;
    std::weak_ptr<quorbel::ui::View> iconContainer_;
    std::weak_ptr<quorbel::ui::ImageView> iconView_;
    std::weak_ptr<quorbel::ui::Label> labelView_;
    ButtonType type_ = ButtonType::icon;
    int value_ = 0;
};
