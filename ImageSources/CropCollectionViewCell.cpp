/*
 * Builds in code a 56 × 80 cell for one crop choice: a square tile at the top with a shape centred
 * in it whose width-to-height follows the crop, an 18-point template icon on the shape, and a
 * label under the tile. loadFromNib keeps weak handles to these views, configure picks the ratio,
 * updateRatioConstraint swaps the single aspect constraint, and selection recolours tile, shape
 * and icon.
 */
#include "ImageSources/CropCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

namespace {
const ui::Color shapeGrey = ui::Color::rgba(0.24, 0.24, 0.27, 1);

// Hands the view back unchanged after switching off autoresizing translation, so the anchors below
// alone place it.
std::shared_ptr<ui::View> pinned(const std::shared_ptr<ui::View>& view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}
} // namespace

std::shared_ptr<CropCollectionViewCell> CropCollectionViewCell::loadFromNib() {
    auto cell = std::shared_ptr<CropCollectionViewCell>(new CropCollectionViewCell());
    // The square tile takes the 56-point width, and the 14-point label sits 4 below it, spanning
    // 60–74.
    cell->setFrame(ui::Rect(0, 0, 56, 80));
    auto content = cell->contentView();
    auto outer = pinned(std::make_shared<ui::View>());
    auto inner = pinned(std::make_shared<ui::View>());
    auto icon = std::make_shared<ui::ImageView>();
    icon->setContentMode(ui::ContentMode::scaleAspectFit);
    icon->setRendersAsTemplate(true);
    pinned(icon);
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFont(10));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::center);
    pinned(label);
    content->addSubview(outer);
    outer->addSubview(inner);
    outer->addSubview(icon);
    content->addSubview(label);
    ui::LayoutConstraint::activate({
        outer->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        outer->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        outer->topAnchor().constraintEqualTo(content->topAnchor()),
        outer->heightAnchor().constraintEqualTo(outer->widthAnchor()),
        inner->centerXAnchor().constraintEqualTo(outer->centerXAnchor()),
        inner->centerYAnchor().constraintEqualTo(outer->centerYAnchor()),
        inner->widthAnchor().constraintLessThanOrEqualToConstant(40),
        inner->heightAnchor().constraintLessThanOrEqualToConstant(34),
        icon->centerXAnchor().constraintEqualTo(outer->centerXAnchor()),
        icon->centerYAnchor().constraintEqualTo(outer->centerYAnchor()),
        icon->widthAnchor().constraintEqualToConstant(18),
        icon->heightAnchor().constraintEqualToConstant(18),
        label->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        label->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        label->topAnchor().constraintEqualTo(outer->bottomAnchor(), 4),
        label->heightAnchor().constraintEqualToConstant(14),
    });
    // The shape takes the most room its bounds allow.
    for (auto constraint : {inner->widthAnchor().constraintEqualToConstant(40),
                            inner->heightAnchor().constraintEqualToConstant(34)}) {
        // High priority gives way to the required 40 × 34 ceilings and the ratio: at ratio 16/9
        // the shape is 40 × 22.5, at 0.5 it is 17 × 34.
        constraint->setPriority(ui::LayoutPriorityDefaultHigh);
        constraint->setActive(true);
    }
    cell->outerView = outer;
    cell->innerView = inner;
    cell->imageView = icon;
    cell->labelView = label;
    // Built in code, so the nib callback is run by hand to set the corner radii, the first ratio
    // constraint and the unselected look.
    cell->awakeFromNib();
    return cell;
}

void CropCollectionViewCell::awakeFromNib() {
    if (auto outer = outerView.lock())
        outer->setCornerRadius(4);
    if (auto inner = innerView.lock())
        inner->setCornerRadius(4);
    updateRatioConstraint();
    applySelectionLook();
}

void CropCollectionViewCell::setSelected(bool selected) {
    CollectionViewCell::setSelected(selected);
    applySelectionLook();
}

void CropCollectionViewCell::applySelectionLook() {
    auto outer = outerView.lock();
    auto inner = innerView.lock();
    auto icon = imageView.lock();
    if (!outer || !inner)
        return;
    if (isSelected()) {
        outer->setBackgroundColor(ui::Color::white());
        inner->setBackgroundColor(ui::Color::rgba(0.92, 0.92, 0.92, 1));
        if (icon)
            icon->setTintColor(ui::Color::black());
    } else {
        outer->setBackgroundColor(ui::Color::rgba(0.13, 0.13, 0.14, 1));
        inner->setBackgroundColor(shapeGrey);
        if (icon)
            icon->setTintColor(ui::Color::white());
    }
}

// Undoes the free-form outline before reuse; setSelected(false) then reapplies the unselected
// colours.
void CropCollectionViewCell::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    if (auto inner = innerView.lock()) {
        inner->setBackgroundColor(shapeGrey);
        inner->setBorderWidth(0);
    }
    setSelected(false);
}

// An explicit ratio overrides one from size, a size alone keeps its width/height, free-form gets a
// square outlined shape, and anything else gets ratio 8. A 1080 × 1920 size gives 0.5625, so the
// shape is 19.1 × 34.
void CropCollectionViewCell::configure(const CropModel::Crop& crop) {
    if (auto label = labelView.lock())
        label->setText(crop.label.value_or(""));
    if (auto icon = imageView.lock())
        icon->setImage(crop.icon);
    if (crop.size) {
        ratio = crop.size->width / crop.size->height;
        updateRatioConstraint();
    }
    if (crop.ratio) {
        ratio = *crop.ratio;
        updateRatioConstraint();
        return;
    }
    if (crop.size)
        return;
    if (crop.freeForm) {
        ratio = 1;
        updateRatioConstraint();
        if (auto inner = innerView.lock()) {
            inner->setBackgroundColor(ui::Color::clear());
            inner->setBorderWidth(2);
            inner->setBorderColor(shapeGrey);
        }
        return;
    }
    // At ratio 8 the width limit wins and the shape is 40 × 5.
    ratio = 8;
    updateRatioConstraint();
}

void CropCollectionViewCell::updateRatioConstraint() {
    auto inner = innerView.lock();
    if (!inner)
        return;
    // The old constraint is switched off first, or two required ratios would conflict.
    if (ratioConstraint)
        ratioConstraint->setActive(false);
    ratioConstraint = inner->widthAnchor().constraintEqualTo(inner->heightAnchor(), ratio, 0);
    ratioConstraint->setActive(true);
}
