/*
 * Runs each new-project source as a sequence of presented screens. The browser is the delegate of
 * the photo picker, the stock pickers, the download screen and the crop screen, and dismisses one
 * before presenting the next. Every path, blank included, funnels into presentCrop. Asynchronous
 * steps capture the browser weakly, so a browser that has gone ends the chain instead of being
 * kept alive.
 */
#include "HomeProjects/HomeProjectsViewController.h"

#include "ImageSources/ImageDownloader.h"
#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/PickedImage.h"
#include "Model/ImageHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/net/URL.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/containers/NavigationController.h"

// The new-project sources. Each is a chain of screens presented by the browser, one at a time, ending in
// the crop screen, whose first result goes to the root controller's createProject.

using namespace quorbel;

void HomeProjectsViewController::sourceDidSelectPhotos() {
    presentPhotoLibrary();
}

void HomeProjectsViewController::presentPhotoLibrary() {
    // A library set on photoLibrary takes precedence over the shared one.
    auto library = photoLibrary ? photoLibrary : photos::PhotoLibrary::shared();
    std::weak_ptr<HomeProjectsViewController> weak = self();
    auto showPicker = [weak, library] {
        auto browser = weak.lock();
        if (!browser)
            return;
        auto picker = photos::ImagePickerController::make(library);
        picker->delegate = browser;
        picker->modalPresentationStyle = ui::ModalPresentationStyle::automatic;
        browser->present(picker, true);
    };
    // Any decided status, refusal included, goes straight to the picker; only an undecided status
    // asks first.
    if (library->authorizationStatus() != photos::AuthorizationStatus::notDetermined) {
        showPicker();
        return;
    }
    library->requestAuthorization([weak, showPicker](photos::AuthorizationStatus status) {
        // The result is handled on the main queue because it presents screens. The browser is
        // checked again because it may have gone while the prompt was up.
        foundation::DispatchQueue::main()->async([weak, showPicker, status] {
            auto browser = weak.lock();
            if (!browser)
                return;
            if (status == photos::AuthorizationStatus::authorized) {
                showPicker();
                return;
            }
            // Any status other than authorized ends in this alert, and no picker is shown.
            auto alert = ui::AlertController::make(
                foundation::localized("Photos", "opens the photos app"),
                foundation::localized(
                    "You will not be able to import photos from your library untill you allow "
                    "photos access from the Settings app.",
                    "none"),
                ui::AlertControllerStyle::alert);
            alert->addAction(ui::AlertAction::make("OK", ui::AlertActionStyle::cancel));
            browser->present(alert, true);
        });
    });
}

void HomeProjectsViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    photos::ImagePickerController&, const photos::ImagePickerInfo& info) {
    // A pick with no image still reaches the crop screen, which then opens blank; orientation is
    // fixed only on a real image.
    auto image = pickedImage(info);
    if (image)
        image = fixedOrientation(image);
    // The picker is dismissed before the crop screen is presented, keeping one screen at a time.
    dismiss(true);
    presentCrop(std::move(image));
}
void HomeProjectsViewController::sourceDidSelectUnsplash() {
    presentStockPhotoPicker();
}

void HomeProjectsViewController::presentStockPhotoPicker() {
    auto picker = UnsplashPhotoPicker::make(UnsplashPhotoPickerConfiguration::fromSettings());
    picker->photoPickerDelegate = self();
    picker->modalPresentationStyle = ui::ModalPresentationStyle::automatic;
    present(picker, true);
    // Moves the first screen's left bar button to the right and leaves the left empty. Skipped
    // when the picker has no screens.
    if (!picker->viewControllers().empty()) {
        auto item = ui::navigationItem(*picker->viewControllers().front());
        item->setRightBarButtonItem(item->leftBarButtonItem());
        item->setLeftBarButtonItem(nullptr);
    }
}

void HomeProjectsViewController::didSelectPhotos(UnsplashPhotoPicker&,
                                                 const std::vector<UnsplashPhoto>& photos) {
    dismiss(true);
    // Only the first selected photo is used; an empty selection passes no address to the download
    // screen.
    presentDownload(photos.empty() ? std::nullopt : photos.front().url(UnsplashPhotoSize::full));
}

void HomeProjectsViewController::didSelectUser(UnsplashPhotoPicker&, const UnsplashUser& user) {
    // Nothing opens when profileAddress yields no address for the username.
    if (auto profile = UnsplashPhotoPicker::profileAddress(ImageSourcesSettings::current().unsplashWebRoot,
                                                           user.username))
        ui::LinkOpener::open(*profile, self());
}

void HomeProjectsViewController::sourceDidSelectPixabay() {
    auto picker = PixabayPhotoPicker::make();
    picker->modalPresentationStyle = ui::ModalPresentationStyle::automatic;
    picker->pickerDelegate = self();
    present(picker, true);
}

void HomeProjectsViewController::sourceDidSelectBlank() {
    presentCrop(nullptr);
}

void HomeProjectsViewController::presentCrop(std::shared_ptr<const graphics::Image> image) {
    auto crop = CropViewController::make();
    // The crop screen can be dismissed interactively and is shown over the full screen.
    crop->isModalInPresentation = false;
    crop->modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
    crop->delegate = self();
    crop->image = std::move(image);
    present(crop, true);
}

void HomeProjectsViewController::didSelectImage(PixabayPhotoPicker&, const PixabayImage& image) {
    dismiss(true);
    presentDownload(image.imageURL);
}

void HomeProjectsViewController::presentDownload(std::optional<std::string> url) {
    auto downloader = ImageDownloader::make();
    downloader->modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
    downloader->modalTransitionStyle = ui::ModalTransitionStyle::crossDissolve;
    std::weak_ptr<HomeProjectsViewController> weak = self();
    std::weak_ptr<ImageDownloader> weakDownloader = downloader;
    // The download starts in the presentation's completion, once the screen is up. The screen is
    // captured weakly so the closure does not keep it alive.
    present(downloader, true, [weak, weakDownloader, url] {
        auto screen = weakDownloader.lock();
        if (!screen)
            return;
        // A string that net::URL::make rejects reaches download as no address, the same as a
        // missing one.
        auto address = url ? net::URL::make(*url) : std::nullopt;
        screen->download(address, [weak](std::shared_ptr<const graphics::Image> downloaded) {
            auto browser = weak.lock();
            if (!browser)
                return;
            // The download screen goes without animation so the crop screen can follow at once.
            // With no image, the chain ends back on the browser.
            browser->dismiss(false);
            if (downloaded)
                browser->presentCrop(std::move(downloaded));
        });
    });
}

void HomeProjectsViewController::didCrop(CropViewController& controller,
                                         std::shared_ptr<const graphics::Image> image,
                                         std::optional<CropModel::Crop> crop, ui::Size size) {
    auto screen = std::static_pointer_cast<CropViewController>(controller.shared_from_this());
    // Comparing with the last handed-over screen drops a second report from the same crop screen.
    if (handedOverCrop_.lock() == screen)
        return;
    handedOverCrop_ = screen;
    dismiss(true);
    // The screen is recorded and dismissed even when no delegate is set, in which case no project
    // is made.
    if (auto d = delegate.lock())
        d->createProject(*this, std::move(image), crop, size.width, size.height);
}
