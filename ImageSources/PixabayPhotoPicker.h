#pragma once

#include "ImageSources/PixabayPickerViewController.h"
#include "platform/ui/containers/NavigationController.h"

#include <memory>

class PixabayPhotoPicker;

// The presenter's side: told once per pick, on the main thread, before the picker dismisses itself.
class PixabayPhotoPickerDelegate {
public:
    virtual ~PixabayPhotoPickerDelegate() = default;
    virtual void didSelectImage(PixabayPhotoPicker& picker, const PixabayImage& image) = 0;
};

// The stock-image picker the presenters create: a navigation stack with the search screen. Usage: make(),
// set the presentation style and `pickerDelegate` (held strongly until the picker is released), present it
// animated; in didSelectImage download `image.imageURL`. Done closes it and tells nobody. A hit whose image
// address is not http(s) is never handed over: the picker says so and stays.
class PixabayPhotoPicker : public quorbel::ui::NavigationController,
                           public PixabayPickerViewControllerDelegate {
public:
    static std::shared_ptr<PixabayPhotoPicker> make();

    std::shared_ptr<PixabayPickerViewController> photoPickerViewController;
    std::shared_ptr<PixabayPhotoPickerDelegate> pickerDelegate;

    void viewDidLoad() override;
    void pickerDidSelectImage(PixabayPickerViewController& controller, const PixabayImage& image) override;
    void pickerDidCancel(PixabayPickerViewController& controller) override;

protected:
    PixabayPhotoPicker() = default;
};
