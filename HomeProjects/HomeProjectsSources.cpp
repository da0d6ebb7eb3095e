#include "HomeProjects/HomeProjectsViewController.h"

#include "ImageSources/ImageDownloader.h"
#include "platform/net/URL.h"

// The new-project sources. Each is a chain of screens presented by the browser, one at a time, ending in
// the crop screen, whose first result goes to the root controller's createProject.

using namespace quorbel;

void HomeProjectsViewController::sourceDidSelectPhotos() {}
void HomeProjectsViewController::sourceDidSelectUnsplash() {}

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
    present(downloader, true, [weak, weakDownloader, url] {
        auto screen = weakDownloader.lock();
        if (!screen)
            return;
        auto address = url ? net::URL::make(*url) : std::nullopt;
        screen->download(address, [weak](std::shared_ptr<const graphics::Image> downloaded) {
            auto browser = weak.lock();
            if (!browser)
                return;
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
    if (handedOverCrop_.lock() == screen)
        return;
    handedOverCrop_ = screen;
    dismiss(true);
    if (auto d = delegate.lock())
        d->createProject(*this, std::move(image), crop, size.width, size.height);
}
