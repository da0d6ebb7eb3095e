#include "Editor/Menu/AnchorableViewController.h"

using namespace quorbel::ui;

void AnchorableViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    auto button = anchorButton.lock();
    auto icon = button ? button->iconView() : nullptr;
    if (!button || !icon || !viewToAnchor)
        return;
    if (anchoredTo_ == button.get() && anchoredView_ == viewToAnchor.get())
        return;
    LayoutConstraint::deactivate(anchoring_);
    viewToAnchor->setTranslatesAutoresizingMaskIntoConstraints(false);
    anchoring_ = {viewToAnchor->centerXAnchor().constraintEqualTo(button->centerXAnchor()),
                  viewToAnchor->bottomAnchor().constraintEqualTo(icon->bottomAnchor())};
    LayoutConstraint::activate(anchoring_);
    anchoredTo_ = button.get();
    anchoredView_ = viewToAnchor.get();
}

bool AnchorableViewController::detachFromParent() {
    if (!parent())
        return false;
    auto keep = shared_from_this();
    willMove(nullptr);
    view()->removeFromSuperview();
    removeFromParent();
    didMove(nullptr);
    return true;
}
