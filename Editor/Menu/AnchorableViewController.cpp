/*
 * Pins viewToAnchor to the anchor button's icon inside this controller's view, and removes the
 * controller from its parent on request. Layout rebuilds the constraints only when the button or
 * the panel changes.
 */
#include "Editor/Menu/AnchorableViewController.h"

using namespace quorbel::ui;

void AnchorableViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    auto button = anchorButton.lock();
    auto icon = button ? button->iconView() : nullptr;
    // With no live button, icon view or panel there is nothing to pin to, and the earlier
    // constraints stay in place.
    if (!button || !icon || !viewToAnchor)
        return;
    // The raw pointers only record what was pinned last, so later layout passes skip rebuilding
    // the same constraints.
    if (anchoredTo_ == button.get() && anchoredView_ == viewToAnchor.get())
        return;
    LayoutConstraint::deactivate(anchoring_);
    LayoutConstraint::deactivate(keepInside_);
    viewToAnchor->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Centred on the button as far as the cover allows: a button near the window's edge would otherwise push
    // part of a wide panel out of the window.
    auto centred = viewToAnchor->centerXAnchor().constraintEqualTo(button->centerXAnchor());
    centred->setPriority(LayoutPriorityDefaultHigh);
    // The bottom edge matches the icon's bottom at required priority; only the horizontal centring
    // may give way.
    anchoring_ = {centred, viewToAnchor->bottomAnchor().constraintEqualTo(icon->bottomAnchor())};
    keepInside_ = {viewToAnchor->leadingAnchor().constraintGreaterThanOrEqualTo(view()->leadingAnchor()),
                   viewToAnchor->trailingAnchor().constraintLessThanOrEqualTo(view()->trailingAnchor())};
    LayoutConstraint::activate(anchoring_);
    LayoutConstraint::activate(keepInside_);
    anchoredTo_ = button.get();
    anchoredView_ = viewToAnchor.get();
}

bool AnchorableViewController::detachFromParent() {
    // Returns false and changes nothing when there is no parent, so a second call is a no-op.
    if (!parent())
        return false;
    // Keeps the controller alive through the removal steps in case the parent held the last strong
    // reference.
    auto keep = shared_from_this();
    willMove(nullptr);
    view()->removeFromSuperview();
    removeFromParent();
    didMove(nullptr);
    return true;
}
