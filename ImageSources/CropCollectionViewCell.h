#pragma once

#include "Model/CropModel.h"
#include "platform/ui/collection/CollectionViewCell.h"

#include <memory>

namespace quorbel::ui {
class ImageView;
class Label;
class LayoutConstraint;
} // namespace quorbel::ui

// One crop entry in the crop screen's strip: a caption, an optional tinted icon and a small shape with the
// entry's aspect. Reuse identifier "cell".
class CropCollectionViewCell : public quorbel::ui::CollectionViewCell {
public:
    // The "CropCollectionViewCell" layout; awakeFromNib has run.
    static std::shared_ptr<CropCollectionViewCell> loadFromNib();

    std::weak_ptr<quorbel::ui::Label> labelView;
    std::weak_ptr<quorbel::ui::View> outerView;
    std::weak_ptr<quorbel::ui::View> innerView;
    std::weak_ptr<quorbel::ui::ImageView> imageView;
    std::shared_ptr<quorbel::ui::LayoutConstraint> ratioConstraint;
    double ratio = 1;

    virtual void configure(const CropModel::Crop& crop);
    void setSelected(bool selected) override;
    void prepareForReuse() override;
    virtual void awakeFromNib();
    void updateRatioConstraint();

protected:
    CropCollectionViewCell() = default;

private:
    void applySelectionLook();
};
