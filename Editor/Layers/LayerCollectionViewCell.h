#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ImageView.h"
#include "platform/ui/collection/CollectionViewCell.h"

// One square cell of the layers strip: the layer's thumbnail, a frame while selected, a dark overlay while
// the layer is hidden and a lock badge while it is locked.
class LayerCollectionViewCell : public quorbel::ui::CollectionViewCell {
public:
    static std::shared_ptr<LayerCollectionViewCell> loadFromNib();

    std::shared_ptr<quorbel::ui::ImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<quorbel::ui::View> imageViewSelectView() const { return imageViewSelectView_.lock(); }
    std::shared_ptr<quorbel::ui::View> visibilityView() const { return visibilityView_.lock(); }
    std::shared_ptr<quorbel::ui::ImageView> lockedIcon() const { return lockedIcon_.lock(); }

    std::optional<bool> isVisible() const { return isVisible_; }
    // The overlay shows exactly when the layer is hidden.
    void setIsVisible(std::optional<bool> visible);
    std::optional<bool> isLocked() const { return isLocked_; }
    // The badge shows exactly when the layer is locked.
    void setIsLocked(std::optional<bool> locked);

    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

protected:
    LayerCollectionViewCell() = default;

private:
    void build();
    void awakeFromNib();

    std::weak_ptr<quorbel::ui::ImageView> imageView_;
    std::weak_ptr<quorbel::ui::View> imageViewSelectView_;
    std::weak_ptr<quorbel::ui::View> visibilityView_;
    std::weak_ptr<quorbel::ui::ImageView> lockedIcon_;
    std::shared_ptr<quorbel::ui::View> lockBadge_;
    std::optional<bool> isVisible_;
    std::optional<bool> isLocked_;
};
