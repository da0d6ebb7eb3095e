/*
 * Declares the browser grid's project cell and the delegate that receives its options taps. The
 * cell is built only through make and owns its subviews privately. It exposes the image and date
 * views and holds its delegate weakly.
 */
#pragma once

#include <memory>

#include "platform/ui/collection/CollectionViewCell.h"

namespace quorbel::ui {
class ImageView;
class Label;
class Button;
} // namespace quorbel::ui

class HomeProjectCell;

class HomeProjectCellDelegate {
public:
    virtual ~HomeProjectCellDelegate() = default;
    // Called with the cell whose options button was tapped, only while the delegate is alive.
    virtual void showProjectOptions(HomeProjectCell& cell) = 0;
};

// One stored project in the browser grid: its preview, its last-change date and an options button.
class HomeProjectCell : public quorbel::ui::CollectionViewCell {
public:
    static std::shared_ptr<HomeProjectCell> make();

    std::weak_ptr<quorbel::ui::ImageView> imageView;
    std::weak_ptr<quorbel::ui::Label> dateLabel;
    std::weak_ptr<HomeProjectCellDelegate> delegate;

    void onOptions();
    std::shared_ptr<quorbel::ui::Button> optionsButton() const { return options_; }
    void layoutSubviews() override;

protected:
    HomeProjectCell();

private:
    void awakeFromNib();
    std::shared_ptr<quorbel::ui::ImageView> image_;
    std::shared_ptr<quorbel::ui::Label> date_;
    std::shared_ptr<quorbel::ui::Button> options_;
};
