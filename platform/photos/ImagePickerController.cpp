#include "platform/photos/ImagePickerController.h"

#include "platform/foundation/Localization.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/AlertController.h"

#include <fstream>
#include <iterator>

namespace quorbel::photos {

namespace {

// The pixel size a PNG or JPEG file declares, read from its first bytes without decoding.
std::optional<std::int64_t> declaredPixels(const std::vector<std::uint8_t>& bytes) {
    auto be16 = [&](std::size_t at) { return (bytes[at] << 8) | bytes[at + 1]; };
    auto be32 = [&](std::size_t at) {
        return (std::int64_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    const auto format = graphics::sniffImageFormat(bytes);
    if (format == graphics::ImageFormat::png && bytes.size() >= 24)
        return be32(16) * be32(20);
    if (format != graphics::ImageFormat::jpeg)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 9 <= bytes.size() && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return std::int64_t(be16(at + 5)) * be16(at + 7);
        at += 2 + static_cast<std::size_t>(be16(at + 2));
    }
    return std::nullopt;
}

} // namespace

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismiss(true);
}

std::shared_ptr<ImagePickerController> ImagePickerController::make(std::shared_ptr<PhotoLibrary> library) {
    return std::shared_ptr<ImagePickerController>(
        new ImagePickerController(library ? library : PhotoLibrary::shared()));
}

ImagePickerController::ImagePickerController(std::shared_ptr<PhotoLibrary> library)
    : library_(std::move(library)) {
    modalPresentationStyle = ui::ModalPresentationStyle::automatic;
}

void ImagePickerController::viewDidLoad() {
    NavigationController::viewDidLoad();
    grid_ = ImagePickerGridViewController::make(library_->images());
    std::weak_ptr<ImagePickerController> weakSelf =
        std::static_pointer_cast<ImagePickerController>(shared_from_this());
    grid_->onPick = [weakSelf](const std::filesystem::path& file) {
        if (auto self = weakSelf.lock())
            self->pickOrExplain(file);
    };
    grid_->onCancel = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->cancel();
    };
    setViewControllers({grid_}, false);
}

void ImagePickerController::viewDidAppear(bool animated) {
    NavigationController::viewDidAppear(animated);
    auto* window = view()->window();
    if (!window)
        return;
    previousDropHandler_ = window->onDropFile;
    std::weak_ptr<ImagePickerController> weakSelf =
        std::static_pointer_cast<ImagePickerController>(shared_from_this());
    window->onDropFile = [weakSelf](const std::string& path) {
        if (auto self = weakSelf.lock())
            self->pickOrExplain(path);
    };
}

void ImagePickerController::viewWillDisappear(bool animated) {
    NavigationController::viewWillDisappear(animated);
    if (auto* window = view()->window())
        window->onDropFile = std::move(previousDropHandler_);
    previousDropHandler_ = nullptr;
}

bool ImagePickerController::pick(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    std::vector<std::uint8_t> head(64 * 1024);
    stream.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(stream.gcount()));
    const auto pixels = declaredPixels(head);
    if (!pixels || *pixels <= 0 || *pixels > maximumPixels)
        return false;
    auto image = graphics::imageWithContentsOfFile(file);
    auto d = delegate.lock();
    if (!image || !d)
        return image != nullptr;
    d->imagePickerControllerDidFinishPickingMediaWithInfo(
        *this, {{ImagePickerInfoKey::originalImage, image}, {ImagePickerInfoKey::imageURL, file}});
    return true;
}

void ImagePickerController::pickOrExplain(const std::filesystem::path& file) {
    if (pick(file) || presentedViewController())
        return;
    // The picker stays: another photo can be chosen once the alert is closed.
    auto alert = ui::AlertController::makeNotice(
        foundation::localized("Cannot Open Photo", "title of the alert for a photo that cannot be opened"),
        foundation::localized("The file is damaged, too large, or not a JPEG or PNG picture. Choose another "
                              "photo.",
                              "message of the alert for a photo that cannot be opened"));
    present(alert, true);
}

void ImagePickerController::cancel() {
    if (auto d = delegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismiss(true);
}

} // namespace quorbel::photos
