#pragma once

#include <memory>

#include "platform/ui/controls/Control.h"

namespace quorbel::ui {
class ImageView;
class Label;
class LayoutConstraint;
} // namespace quorbel::ui

// The bottom panel's new-project tile; the browser adds itself as its target.
class HomeProjectNewView : public quorbel::ui::Control {
public:
    static std::shared_ptr<HomeProjectNewView> loadFromNib();

    std::weak_ptr<quorbel::ui::ImageView> icon;
    std::weak_ptr<quorbel::ui::LayoutConstraint> centerYConstraint;
    void layoutSubviews() override;

protected:
    HomeProjectNewView();

private:
    void awakeFromNib();
    std::shared_ptr<quorbel::ui::ImageView> icon_;
    std::shared_ptr<quorbel::ui::Label> label_;
    double iconOffset_ = 0;
};
