/*
 * Builds the add-layer menu's screens and pairs each picker with a forwarder that turns that
 * picker's own delegate calls and types into the layers strip's delegate calls. The photo-library
 * and stock-photo forwarders hold their targets weakly, so a strip that has gone gets no calls;
 * keep() holds these forwarders, each paired with a weak reference to its picker. The stock-image
 * forwarder is owned by its picker instead, and nothing here keeps it. Each downloader made here
 * has its own ImageDownloader screen.
 */
#include "App/AppLayerImageSources.h"

#include <algorithm>

#include "ImageSources/ImageDownloader.h"
#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/PickedImage.h"
#include "ImageSources/PixabayPhotoPicker.h"
#include "ImageSources/UnsplashPhotoPicker.h"
#include "platform/net/URL.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/containers/LinkOpener.h"

using namespace quorbel;

namespace {

// Passes both the edited and the original image from the picker's info to the target in one call,
// and passes a cancel on as it is.
class ImagePickerForwarder : public photos::ImagePickerControllerDelegate {
public:
    explicit ImagePickerForwarder(std::weak_ptr<LayerImagePickerDelegate> target)
        : target_(std::move(target)) {}

    void imagePickerControllerDidFinishPickingMediaWithInfo(photos::ImagePickerController& picker,
                                                            const photos::ImagePickerInfo& info) override {
        if (auto target = target_.lock())
            target->imagePickerDidFinishPicking(
                picker, {.editedImage = pickedImage(info, photos::ImagePickerInfoKey::editedImage),
                         .originalImage = pickedImage(info, photos::ImagePickerInfoKey::originalImage)});
    }
    void imagePickerControllerDidCancel(photos::ImagePickerController& picker) override {
        if (auto target = target_.lock())
            target->imagePickerDidCancel(picker);
    }

private:
    std::weak_ptr<LayerImagePickerDelegate> target_;
};

// The stock-image picker holds this one strongly, and it holds the strip strongly in turn, as the strip asks.
class PixabayPickerForwarder : public PixabayPhotoPickerDelegate {
public:
    explicit PixabayPickerForwarder(std::shared_ptr<LayerPixabayPickerDelegate> target)
        : target_(std::move(target)) {}

    void didSelectImage(PixabayPhotoPicker& picker, const PixabayImage& image) override {
        // An image with no URL reaches the strip as an empty string, so the strip gets the call
        // either way.
        target_->didSelectImage(picker, image.imageURL.value_or(""));
    }

private:
    std::shared_ptr<LayerPixabayPickerDelegate> target_;
};

class StockPhotoPickerForwarder : public UnsplashPhotoPickerDelegate {
public:
    explicit StockPhotoPickerForwarder(std::weak_ptr<LayerStockPhotoPickerDelegate> target)
        : target_(std::move(target)) {}

    void didSelectPhotos(UnsplashPhotoPicker& picker, const std::vector<UnsplashPhoto>& photos) override {
        auto target = target_.lock();
        if (!target)
            return;
        // Each photo becomes its full-size URL, in the picker's order; an empty selection still
        // reaches the target, as an empty list.
        std::vector<LayerStockPhoto> picked;
        for (const auto& photo : photos)
            picked.push_back({.fullURL = photo.url(UnsplashPhotoSize::full)});
        target->stockPhotoPickerDidPick(picker, picked);
    }
    void didSelectUser(UnsplashPhotoPicker& picker, const UnsplashUser& user) override {
        if (auto target = target_.lock())
            target->stockPhotoPickerDidTapUser(picker, {.username = user.username});
    }

private:
    std::weak_ptr<LayerStockPhotoPickerDelegate> target_;
};

class AppImageDownloader : public LayerImageDownloader {
public:
    std::shared_ptr<ui::ViewController> screen() override { return screen_; }
    void download(const std::string& url,
                  std::function<void(std::shared_ptr<const graphics::Image>)> completion) override {
        screen_->download(net::URL::make(url), std::move(completion));
    }

private:
    // Made when the downloader is made, so screen() and every download use the same screen.
    std::shared_ptr<ImageDownloader> screen_ = ImageDownloader::make();
};

} // namespace

std::shared_ptr<AppLayerImageSources> AppLayerImageSources::make() {
    return std::shared_ptr<AppLayerImageSources>(new AppLayerImageSources());
}

void AppLayerImageSources::keep(const std::shared_ptr<ui::ViewController>& picker,
                                std::shared_ptr<void> forwarder) {
    // Entries whose picker has gone are dropped before each addition, so the list only holds
    // forwarders of pickers that are still alive.
    std::erase_if(forwarders_, [](const auto& entry) { return entry.first.expired(); });
    forwarders_.emplace_back(picker, std::move(forwarder));
}

std::shared_ptr<ui::ViewController>
AppLayerImageSources::makeImagePicker(const std::shared_ptr<LayerImagePickerDelegate>& delegate) {
    // A photoLibrary left at nullptr means the shared library.
    auto picker =
        photos::ImagePickerController::make(photoLibrary ? photoLibrary : photos::PhotoLibrary::shared());
    auto forwarder = std::make_shared<ImagePickerForwarder>(delegate);
    picker->delegate = forwarder;
    keep(picker, forwarder);
    return picker;
}

std::shared_ptr<ui::ViewController>
AppLayerImageSources::makePixabayPicker(const std::shared_ptr<LayerPixabayPickerDelegate>& delegate) {
    auto picker = PixabayPhotoPicker::make();
    // Not passed to keep(): the picker's own strong hold keeps this forwarder alive as long as the
    // picker.
    picker->pickerDelegate = std::make_shared<PixabayPickerForwarder>(delegate);
    return picker;
}

std::shared_ptr<ui::ViewController>
AppLayerImageSources::makeStockPhotoPicker(const std::shared_ptr<LayerStockPhotoPickerDelegate>& delegate) {
    auto configuration = UnsplashPhotoPickerConfiguration::fromSettings();
    // Whatever the settings say, only one photo can be chosen, so the strip gets at most one photo
    // each time.
    configuration.allowsMultipleSelection = false;
    auto picker = UnsplashPhotoPicker::make(std::move(configuration));
    auto forwarder = std::make_shared<StockPhotoPickerForwarder>(delegate);
    picker->photoPickerDelegate = forwarder;
    keep(picker, forwarder);
    return picker;
}

std::shared_ptr<LayerImageDownloader> AppLayerImageSources::makeImageDownloader() {
    return std::make_shared<AppImageDownloader>();
}

std::string AppLayerImageSources::stockPhotoWebRoot() const {
    return ImageSourcesSettings::current().unsplashWebRoot;
}

void AppLayerImageSources::openLink(const std::string& url,
                                    std::weak_ptr<quorbel::ui::ViewController> screen) {
    ui::LinkOpener::open(url, std::move(screen));
}
