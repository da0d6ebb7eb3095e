/*
 * Builds the add-layer pop-up's three source rows and carries out the choice. A row's handler
 * calls a virtual present method, which dismisses the menu first and then asks the layers strip,
 * reached through the weak addDelegate, to show the matching picker. If the strip is gone, or
 * lacks a needed interface, the menu simply closes.
 */
#include "Editor/Layers/LayersAddViewController.h"

#include "Editor/Layers/LayerImageSources.h"
#include "platform/foundation/Localization.h"

using namespace quorbel::ui;

// The menu is owned by a shared_ptr before configure and before its rows are built, since
// makeOption needs shared_from_this. The 230 × 70 size is set after configure, which would
// otherwise leave the base menu's 260 × 70.
std::shared_ptr<LayersAddViewController> LayersAddViewController::make() {
    std::shared_ptr<LayersAddViewController> menu(new LayersAddViewController());
    menu->configure();
    menu->preferredContentSize = {230, 70};
    return menu;
}

void LayersAddViewController::buildOptions() {
    using M = LayersAddViewController;
    // stackView is filled in by loadView. buildOptions runs from viewDidLoad, so the lock succeeds
    // by then.
    auto stack = stackView.lock();
    stack->addArrangedSubview(makeOption<M>("icon-pixabay", "Pixabay", &M::onPixabay));
    stack->addArrangedSubview(makeOption<M>("icon-unsplash", "Unsplash", &M::onUsplash));
    stack->addArrangedSubview(makeOption<M>(
        "icon-iOS-photos", quorbel::foundation::localized("Photos", "opens the photos app"), &M::onPhotos));
}

void LayersAddViewController::onPixabay(LayersExtendedOption&) {
    presentPixabay();
}

void LayersAddViewController::onUsplash(LayersExtendedOption&) {
    presentUnsplash();
}

void LayersAddViewController::onPhotos(LayersExtendedOption&) {
    presentPhotos();
}

void LayersAddViewController::presentPixabay() {
    dismiss(true);
    auto delegate = addDelegate.lock();
    // The strip must be both a view controller that can present and a Pixabay picker delegate. If
    // either cast fails, or there are no shared image sources, nothing is presented, but the menu
    // has already been dismissed.
    auto presenter = std::dynamic_pointer_cast<ViewController>(delegate);
    auto pickerDelegate = std::dynamic_pointer_cast<LayerPixabayPickerDelegate>(delegate);
    auto sources = LayerImageSources::shared();
    if (!presenter || !pickerDelegate || !sources)
        return;
    auto picker = sources->makePixabayPicker(pickerDelegate);
    picker->modalPresentationStyle = ModalPresentationStyle::automatic;
    presenter->present(picker, true);
}

void LayersAddViewController::presentUnsplash() {
    dismiss(true);
    // The Unsplash picker is built and presented by the strip itself, through the delegate call.
    if (auto delegate = addDelegate.lock())
        delegate->presentUnsplashPicker();
}

void LayersAddViewController::presentPhotos() {
    dismiss(true);
    auto delegate = addDelegate.lock();
    auto presenter = std::dynamic_pointer_cast<ViewController>(delegate);
    auto pickerDelegate = std::dynamic_pointer_cast<LayerImagePickerDelegate>(delegate);
    auto sources = LayerImageSources::shared();
    if (!presenter || !pickerDelegate || !sources)
        return;
    // Same checks as the Pixabay path, but the strip acts as the system image picker's delegate.
    auto picker = sources->makeImagePicker(pickerDelegate);
    picker->modalPresentationStyle = ModalPresentationStyle::automatic;
    presenter->present(picker, true);
}
