/*
 * Builds one layers-strip cell in code and keeps its thumbnail, hidden-layer overlay, lock badge
 * and selection frame in step with the cell's state. The subviews are owned by the content view,
 * and the cell keeps weak handles to all of them except the badge. setIsVisible and setIsLocked
 * record an optional and touch the views only when a value is given. prepareForReuse and
 * awakeFromNib reset a cell to unselected, overlay shown and badge hidden. layoutSubviews sizes
 * everything from the content bounds.
 */
#include "Editor/Layers/LayerCollectionViewCell.h"

#include "platform/ui/assets/ImageAssets.h"

using namespace quorbel::ui;

namespace {
constexpr double kFrameInset = 3;
constexpr double kBadge = 18;
} // namespace

std::shared_ptr<LayerCollectionViewCell> LayerCollectionViewCell::loadFromNib() {
    std::shared_ptr<LayerCollectionViewCell> cell(new LayerCollectionViewCell());
    // Order matters: awakeFromNib styles the views that build just created.
    cell->build();
    cell->awakeFromNib();
    return cell;
}

void LayerCollectionViewCell::build() {
    auto content = contentView();
    auto image = std::make_shared<ImageView>();
    image->setContentMode(ContentMode::scaleAspectFill);
    image->setBackgroundColor(Color::white(0.2));
    auto overlay = std::make_shared<View>();
    overlay->setBackgroundColor(Color::black().withAlphaComponent(0.6));
    auto eye = std::make_shared<ImageView>(ImageAssets::named("icon-layer-off"));
    eye->setContentMode(ContentMode::scaleAspectFit);
    eye->setTintColor(Color::white());
    eye->setFrame({11, 11, 22, 22});
    overlay->addSubview(eye);
    lockBadge_ = std::make_shared<View>();
    lockBadge_->setBackgroundColor(Color::white(0.13));
    lockBadge_->setCornerRadius(kBadge / 2);
    auto lock = std::make_shared<ImageView>(ImageAssets::named("icon-layer-lock"));
    lock->setContentMode(ContentMode::scaleAspectFit);
    lock->setTintColor(Color::white());
    lock->setFrame({3, 3, kBadge - 6, kBadge - 6});
    lockBadge_->addSubview(lock);
    auto frame = std::make_shared<View>();
    frame->setBorderWidth(2);
    frame->setBorderColor(Color::white());
    frame->setBackgroundColor(Color::clear());
    // Added in this order, so the selection frame draws above everything else. Disabled
    // interaction lets touches fall through to the cell.
    for (const auto& v : {std::static_pointer_cast<View>(image), overlay, lockBadge_, frame}) {
        v->setUserInteractionEnabled(false);
        content->addSubview(v);
    }
    imageView_ = image;
    visibilityView_ = overlay;
    lockedIcon_ = lock;
    imageViewSelectView_ = frame;
}

void LayerCollectionViewCell::awakeFromNib() {
    imageView()->setCornerRadius(6);
    imageView()->setClipsToBounds(true);
    imageViewSelectView()->setCornerRadius(8);
    visibilityView()->setClipsToBounds(true);
    visibilityView()->setCornerRadius(6);
    setSelected(false);
    // False leaves the overlay showing until the real visibility is set.
    setIsVisible(false);
    setIsLocked(false);
}

void LayerCollectionViewCell::setIsVisible(std::optional<bool> visible) {
    isVisible_ = visible;
    // Nothing is shown for an unknown value; the overlay keeps whatever state it had.
    if (visible)
        visibilityView()->setHidden(*visible);
}

void LayerCollectionViewCell::setIsLocked(std::optional<bool> locked) {
    isLocked_ = locked;
    if (locked) {
        lockedIcon()->setHidden(!*locked);
        lockBadge_->setHidden(!*locked);
    }
}

void LayerCollectionViewCell::setSelected(bool selected) {
    CollectionViewCell::setSelected(selected);
    // Guarded because the weak handle may no longer resolve.
    if (auto frame = imageViewSelectView())
        frame->setHidden(!selected);
}

void LayerCollectionViewCell::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    imageView()->setImage(nullptr);
    setSelected(false);
    // Restores full opacity, since the alpha may have been changed while the cell was in use.
    imageView()->setAlpha(1.0);
    setIsVisible(false);
    setIsLocked(false);
}

void LayerCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    Rect b = contentView()->bounds();
    imageViewSelectView()->setFrame(b);
    // The 3-point inset leaves a 1-point gap inside the frame's 2-point border.
    imageView()->setFrame(b.insetBy(kFrameInset, kFrameInset));
    visibilityView()->setFrame(b.insetBy(kFrameInset, kFrameInset));
    // Bottom-right corner, 1 point in. With 64×64 bounds the badge sits at (45, 45) and is 18×18.
    lockBadge_->setFrame({b.width() - kBadge - 1, b.height() - kBadge - 1, kBadge, kBadge});
}
