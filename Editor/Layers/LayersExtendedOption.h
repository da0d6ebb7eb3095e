#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Control.h"

// One option row of a layer pop-up: an icon over its title, light grey and faded while pressed.
class LayersExtendedOption : public quorbel::ui::Control {
public:
    static std::shared_ptr<LayersExtendedOption> loadFromNib();

    std::shared_ptr<quorbel::ui::ImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<quorbel::ui::Label> titleView() const { return titleView_.lock(); }

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

protected:
    LayersExtendedOption() = default;

private:
    void awakeFromNib();

    std::weak_ptr<quorbel::ui::ImageView> imageView_;
    std::weak_ptr<quorbel::ui::Label> titleView_;
};
