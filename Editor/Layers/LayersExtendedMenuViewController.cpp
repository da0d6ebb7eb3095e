/*
 * Builds the per-layer pop-up and routes its rows' actions. loadView makes a clear, shadowed root
 * holding a white background that contains a fill-equally stack. viewDidLoad rounds the background
 * and calls the virtual buildOptions, which subclasses replace. Rows come from makeOption, which
 * calls shared_from_this, so the menu must be owned through make() before its view loads. Lock and
 * visibility rows report to the weak delegate, swap in the opposite row at a fixed stack index and
 * dismiss. Duplicate first goes through LayerMemoryGuard.
 */
#include "Editor/Layers/LayersExtendedMenuViewController.h"

#include "Editor/Layers/LayerMemoryGuard.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/assets/ImageAssets.h"

using namespace quorbel::ui;
using quorbel::foundation::localized;

// Each menu owns its transition delegate; configure installs it as transitioningDelegate.
LayersExtendedMenuViewController::LayersExtendedMenuViewController()
    : defaultTransitionDelegate(std::make_shared<LayersExtendedMenuTransitionDelegate>()) {}

std::shared_ptr<LayersExtendedMenuViewController> LayersExtendedMenuViewController::make() {
    std::shared_ptr<LayersExtendedMenuViewController> menu(new LayersExtendedMenuViewController());
    menu->configure();
    return menu;
}

// Custom presentation hands placement and animation to the menu's own delegate. Subclasses set
// their own size after this call.
void LayersExtendedMenuViewController::configure() {
    transitioningDelegate = defaultTransitionDelegate;
    modalPresentationStyle = ModalPresentationStyle::custom;
    preferredContentSize = {260, 70};
}

void LayersExtendedMenuViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 260, 70});
    root->setBackgroundColor(Color::clear());
    root->setShadowColor(Color::black());
    root->setShadowOpacity(0.25);
    root->setShadowOffset({0, 2});
    root->setShadowRadius(8);
    auto background = std::make_shared<View>(root->bounds());
    background->setBackgroundColor(Color::white());
    background->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // The stack sits 4 points inside the background. For 260 × 70 that gives a 252 × 62 stack, and
    // four rows with 2-point spacing are (252 − 3 × 2) / 4 = 61.5 wide each.
    auto stack = std::make_shared<StackView>(background->bounds().insetBy(4, 4));
    stack->setDistribution(StackViewDistribution::fillEqually);
    stack->setSpacing(2);
    stack->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    background->addSubview(stack);
    root->addSubview(background);
    setView(root);
    // The outlets are weak, so they stay valid only while the view tree keeps these views.
    backgroundView = background;
    stackView = stack;
}

void LayersExtendedMenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto background = backgroundView.lock()) {
        background->setClipsToBounds(true);
        background->setCornerRadius(6);
    }
    // Rows are built last. isLocked and isHidden are read here, so callers must set them before
    // the view loads.
    buildOptions();
}

std::shared_ptr<LayersExtendedOption> LayersExtendedMenuViewController::makeRow(const std::string& imageName,
                                                                                const std::string& title) {
    auto row = LayersExtendedOption::loadFromNib();
    // The layer icons are shapes drawn in the row's dark tint; the sources' logos keep their colours.
    row->imageView()->setImageInItsRenderingMode(ImageAssets::named(imageName));
    row->titleView()->setText(title);
    return row;
}

std::shared_ptr<LayersExtendedOption> LayersExtendedMenuViewController::lockRow(bool locked) {
    using M = LayersExtendedMenuViewController;
    // A locked layer is offered Unlock and an unlocked one Lock; the hidden flag picks Show or
    // Hide the same way.
    return locked ? makeOption<M>("icon-layer-unlock", localized("Unlock", "unlock layer"), &M::onUnlock)
                  : makeOption<M>("icon-layer-lock", localized("Lock", "lock layer"), &M::onLock);
}

std::shared_ptr<LayersExtendedOption> LayersExtendedMenuViewController::visibilityRow(bool hidden) {
    using M = LayersExtendedMenuViewController;
    return hidden ? makeOption<M>("icon-layer-on", localized("Show", "show layer"), &M::onShow)
                  : makeOption<M>("icon-layer-off", localized("Hide", "hide layer"), &M::onHide);
}

void LayersExtendedMenuViewController::buildOptions() {
    using M = LayersExtendedMenuViewController;
    auto stack = stackView.lock();
    // Row order is Delete, Duplicate, then lock at index 2 and visibility at index 3. swapRow's
    // fixed indices depend on this order.
    stack->addArrangedSubview(
        makeOption<M>("icon-delete", localized("Delete", "delete layer"), &M::onDelete));
    stack->addArrangedSubview(
        makeOption<M>("icon-duplicate", localized("Duplicate", "duplicate layer"), &M::onDuplicate));
    stack->addArrangedSubview(lockRow(isLocked));
    stack->addArrangedSubview(visibilityRow(isHidden));
}

void LayersExtendedMenuViewController::onDelete(LayersExtendedOption&) {
    // The delegate is told before the menu closes. With no delegate, the menu still closes.
    if (auto d = delegate.lock())
        d->deleteSelectedLayer();
    dismiss(true);
}

void LayersExtendedMenuViewController::onDuplicate(LayersExtendedOption&) {
    // The continuation may run later, from the alert's Ignore. Capturing the menu weakly makes it
    // do nothing if the menu has gone by then. The guard presents its alert from this menu.
    std::weak_ptr<LayersExtendedMenuViewController> weak =
        std::static_pointer_cast<LayersExtendedMenuViewController>(shared_from_this());
    LayerMemoryGuard::run(shared_from_this(), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto d = self->delegate.lock())
            d->duplicateSelectedLayer();
        self->dismiss(true);
    });
}

void LayersExtendedMenuViewController::swapRow(LayersExtendedOption& tapped,
                                               const std::shared_ptr<LayersExtendedOption>& row,
                                               std::size_t index) {
    auto stack = stackView.lock();
    auto old = std::static_pointer_cast<View>(tapped.shared_from_this());
    // The tapped row leaves both the arranged rows and the view tree before the new row takes the
    // same index.
    stack->removeArrangedSubview(old);
    old->removeFromSuperview();
    stack->insertArrangedSubview(row, index);
    dismiss(true);
}

void LayersExtendedMenuViewController::onLock(LayersExtendedOption& sender) {
    if (auto d = delegate.lock())
        d->lockSelectedLayer();
    // The delegate hears of the change first, then the row turns into its opposite so the menu
    // matches the layer's new state.
    swapRow(sender, lockRow(true), 2);
}

void LayersExtendedMenuViewController::onUnlock(LayersExtendedOption& sender) {
    if (auto d = delegate.lock())
        d->unlockSelectedLayer();
    swapRow(sender, lockRow(false), 2);
}

void LayersExtendedMenuViewController::onShow(LayersExtendedOption& sender) {
    if (auto d = delegate.lock())
        d->showSelectedLayer();
    // Visibility rows live at index 3, after the lock row.
    swapRow(sender, visibilityRow(false), 3);
}

void LayersExtendedMenuViewController::onHide(LayersExtendedOption& sender) {
    if (auto d = delegate.lock())
        d->hideSelectedLayer();
    swapRow(sender, visibilityRow(true), 3);
}
