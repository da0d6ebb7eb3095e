#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "platform/ui/collection/IndexPath.h"

namespace quorbel::ui {

class CollectionViewLayoutAttributes;

// A view a collection view shows for an item or a supplementary element, reused by identifier.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(Rect frame = {}) : View(frame) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before a reused view is handed out again.
    virtual void prepareForReuse() {}
    virtual void apply(const CollectionViewLayoutAttributes& attributes);
    // Self-sizing: the attributes this view would rather have than `attributes` (usually another size),
    // offered to the layout when the view is first shown; nil (the default) keeps the layout's.
    virtual std::shared_ptr<CollectionViewLayoutAttributes>
    preferredLayoutAttributesFitting(const CollectionViewLayoutAttributes& /*attributes*/) {
        return nullptr;
    }

private:
    friend class CollectionView;
    std::string reuseIdentifier_;
};

// An item's view. Content goes into contentView; selected and highlighted follow the collection view.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(Rect frame = {});

    std::shared_ptr<View> contentView() const;
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    void prepareForReuse() override;
    void layoutSubviews() override;
    void didMoveToSuperview() override { (void)contentView(); }

    std::shared_ptr<View> backgroundView;
    std::shared_ptr<View> selectedBackgroundView;

private:
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

} // namespace quorbel::ui
