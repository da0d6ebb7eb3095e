#pragma once

#include "ImageSources/UnsplashPhoto.h"
#include "platform/ui/containers/NavigationController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UnsplashPhotoPicker;
class UnsplashPhotosViewController;

// How the stock-photo picker talks to its service. Keys and addresses come from the settings.
struct UnsplashPhotoPickerConfiguration {
    std::string accessKey;
    std::string secretKey;
    bool allowsMultipleSelection = false;
    std::size_t memoryCapacity = std::size_t{50} << 20;
    std::size_t diskCapacity = std::size_t{100} << 20;
    std::string apiURL; // empty: the settings' address

    // Access and secret keys and the API address from the current settings.
    static UnsplashPhotoPickerConfiguration fromSettings();
};

// The stock-photo picker's reports, on the main thread.
class UnsplashPhotoPickerDelegate {
public:
    virtual ~UnsplashPhotoPickerDelegate() = default;
    // The user picked photos (one, with single selection); the presenter dismisses the picker.
    virtual void didSelectPhotos(UnsplashPhotoPicker& picker, const std::vector<UnsplashPhoto>& photos) = 0;
    // The user closed the picker; it has dismissed itself.
    virtual void photoPickerDidCancel(UnsplashPhotoPicker& /*picker*/) {}
    // The user tapped a photographer's name; the picker stays on screen.
    virtual void didSelectUser(UnsplashPhotoPicker& picker, const UnsplashUser& user) = 0;
};

// The stock-photo picker: a navigation stack with a search screen over the service's HTTP API. Usage:
// make(configuration), set `photoPickerDelegate` (weak), present it animated; download the picked photo's
// full-size address (`url(UnsplashPhotoSize::full)`) with the image downloader. A photo without an http(s)
// full-size address is never handed over: the picker says so and stays.
class UnsplashPhotoPicker : public quorbel::ui::NavigationController {
public:
    static std::shared_ptr<UnsplashPhotoPicker> make(UnsplashPhotoPickerConfiguration configuration);

    const UnsplashPhotoPickerConfiguration& configuration() const { return configuration_; }
    std::weak_ptr<UnsplashPhotoPickerDelegate> photoPickerDelegate;
    std::shared_ptr<UnsplashPhotosViewController> photosViewController() const { return photos_; }

    // The photographer's profile page: <web root>/@<user name> (the name percent-encoded); none when that
    // is no http(s) address.
    static std::optional<std::string> profileAddress(const std::string& webRoot, const std::string& username);

    void viewDidLoad() override;

protected:
    explicit UnsplashPhotoPicker(UnsplashPhotoPickerConfiguration configuration);

private:
    UnsplashPhotoPickerConfiguration configuration_;
    std::shared_ptr<UnsplashPhotosViewController> photos_;
};
