/*
 * Builds the stock-photo picker as a navigation stack with a single photo screen, and passes that
 * screen's callbacks on to the weakly held delegate. The configuration is fixed at construction.
 * viewDidLoad creates the screen, wires its three callbacks and makes it the root. A picked photo
 * reaches the delegate only when its full-size address passes the downloadable check; otherwise a
 * notice is presented and the picker stays open.
 */
#include "ImageSources/UnsplashPhotoPicker.h"

#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/StockSearch.h"
#include "ImageSources/UnsplashPhotosViewController.h"
#include "platform/net/URL.h"
#include "platform/net/URLComponents.h"
#include "platform/ui/containers/AlertController.h"

using namespace quorbel;

// Only the two keys and the API address come from the settings; selection and the cache capacities
// keep the struct's defaults.
UnsplashPhotoPickerConfiguration UnsplashPhotoPickerConfiguration::fromSettings() {
    const auto& settings = ImageSourcesSettings::current();
    UnsplashPhotoPickerConfiguration configuration;
    configuration.accessKey = settings.unsplashAccessKey;
    configuration.secretKey = settings.unsplashSecretKey;
    configuration.apiURL = settings.unsplashAPIURL;
    return configuration;
}

std::shared_ptr<UnsplashPhotoPicker>
UnsplashPhotoPicker::make(UnsplashPhotoPickerConfiguration configuration) {
    // The constructor is protected, so make_shared cannot reach it. The picker must be owned by a
    // shared_ptr because viewDidLoad calls shared_from_this.
    return std::shared_ptr<UnsplashPhotoPicker>(new UnsplashPhotoPicker(std::move(configuration)));
}

UnsplashPhotoPicker::UnsplashPhotoPicker(UnsplashPhotoPickerConfiguration configuration)
    : configuration_(std::move(configuration)) {
    // An empty address falls back to the settings' address, so a default-built configuration still
    // points the requests at the service.
    if (configuration_.apiURL.empty())
        configuration_.apiURL = ImageSourcesSettings::current().unsplashAPIURL;
    modalPresentationStyle = ui::ModalPresentationStyle::automatic;
}

void UnsplashPhotoPicker::viewDidLoad() {
    NavigationController::viewDidLoad();
    photos_ = UnsplashPhotosViewController::make(configuration_);
    // The callbacks hold the picker weakly. The picker owns photos_, which owns these closures, so
    // a strong capture would form a cycle and keep both alive.
    std::weak_ptr<UnsplashPhotoPicker> weakSelf =
        std::static_pointer_cast<UnsplashPhotoPicker>(shared_from_this());
    photos_->onPick = [weakSelf](const UnsplashPhoto& photo) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Nothing could be downloaded from such an address: the picker stays for another pick.
        if (!isDownloadableStockAddress(photo.url(UnsplashPhotoSize::full))) {
            self->present(undownloadableStockPhotoNotice(), true);
            return;
        }
        // A pick is reported as a one-element list.
        if (auto d = self->photoPickerDelegate.lock())
            d->didSelectPhotos(*self, {photo});
    };
    photos_->onUser = [weakSelf](const UnsplashUser& user) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto d = self->photoPickerDelegate.lock())
            d->didSelectUser(*self, user);
    };
    photos_->onCancel = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The picker dismisses itself before notifying, which matches the delegate's promise that
        // the picker has already gone when photoPickerDidCancel runs.
        self->dismiss(true);
        if (auto d = self->photoPickerDelegate.lock())
            d->photoPickerDidCancel(*self);
    };
    navigationBar()->isTranslucent = false;
    setViewControllers({photos_}, false);
}

std::optional<std::string> UnsplashPhotoPicker::profileAddress(const std::string& webRoot,
                                                               const std::string& username) {
    // An empty name gives none. A name "jo" gives webRoot + "/@jo". A root that does not parse as
    // an http(s) URL also gives none. What is returned is the built string itself.
    if (username.empty())
        return std::nullopt;
    const std::string address = webRoot + "/@" + net::percentEncodeQueryValue(username);
    auto url = net::URL::make(address);
    if (!url || !url->isHTTP())
        return std::nullopt;
    return address;
}
