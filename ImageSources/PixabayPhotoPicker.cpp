/*
 * Wraps the stock-image search screen in a navigation stack and relays its result to the
 * presenter. The picker dismisses itself after an accepted pick or a cancel, but stays up when the
 * picked address cannot be downloaded.
 */
#include "ImageSources/PixabayPhotoPicker.h"

#include "ImageSources/StockSearch.h"
#include "platform/ui/containers/AlertController.h"

using namespace quorbel;

std::shared_ptr<PixabayPhotoPicker> PixabayPhotoPicker::make() {
    auto picker = std::shared_ptr<PixabayPhotoPicker>(new PixabayPhotoPicker());
    picker->modalPresentationStyle = ui::ModalPresentationStyle::automatic;
    return picker;
}

void PixabayPhotoPicker::viewDidLoad() {
    NavigationController::viewDidLoad();
    photoPickerViewController = PixabayPickerViewController::make();
    // shared_from_this needs the picker to live in a shared_ptr, which make ensures.
    photoPickerViewController->delegate = std::static_pointer_cast<PixabayPhotoPicker>(shared_from_this());
    navigationBar()->isTranslucent = false;
    // The search screen becomes the stack's only root, set without animation.
    setViewControllers({photoPickerViewController}, false);
}

void PixabayPhotoPicker::pickerDidSelectImage(PixabayPickerViewController&, const PixabayImage& image) {
    // Nothing could be downloaded from such an address: the picker stays for another pick.
    if (!isDownloadableStockAddress(image.imageURL)) {
        present(undownloadableStockPhotoNotice(), true);
        return;
    }
    if (pickerDelegate)
        pickerDelegate->didSelectImage(*this, image);
    dismiss(true);
}

void PixabayPhotoPicker::pickerDidCancel(PixabayPickerViewController&) {
    // Cancel dismisses the picker without telling pickerDelegate.
    dismiss(true);
}
