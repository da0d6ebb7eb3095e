#include "platform/photos/ImagePickerController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/AlertController.h"

namespace quorbel::photos {

namespace {

// What the alert says about a file that could not be opened: too large (with the limit), damaged, not a
// picture, or unreadable.
std::string explanation(graphics::DecodeError error) {
    using graphics::DecodeError;
    switch (error) {
    case DecodeError::tooLarge:
        return foundation::localized(
            "The photo is more than 16384 pixels wide or high, larger than Quorbel can "
            "open. Choose another photo.",
            "message of the alert for a photo whose sides are too long");
    case DecodeError::tooManyPixels:
        return foundation::localized(
            "The photo has more than 64 megapixels and cannot be reduced while it is "
            "read, so it is larger than Quorbel can open. Choose another photo.",
            "message of the alert for a photo with too many pixels");
    case DecodeError::empty:
    case DecodeError::unknownFormat:
        return foundation::localized("The file is not a JPEG or PNG picture. Choose another photo.",
                                     "message of the alert for a file that is not a picture");
    case DecodeError::unreadableFile:
        return foundation::localized("The file could not be read. Choose another photo.",
                                     "message of the alert for a photo file that cannot be read");
    case DecodeError::none:
    case DecodeError::truncated:
    case DecodeError::corrupt:
    case DecodeError::zeroSize:
        break;
    }
    return foundation::localized("The file is damaged. Choose another photo.",
                                 "message of the alert for a damaged photo");
}

graphics::DecodeResult decodePicked(const std::filesystem::path& file) {
    // Camera photos above the limit are reduced while decoded; the limits against hostile files hold.
    return graphics::decodeImageFile(file, graphics::DecodeOptions::fitted());
}

// Picked photos are decoded one at a time, whichever picker asked: two camera-sized decodes side by side
// would hold twice the memory for no gain.
const std::shared_ptr<foundation::DispatchQueue>& pickedPhotoQueue() {
    static const auto queue =
        foundation::DispatchQueue::makeSerial("pickedPhotoQueue", foundation::DispatchQoS::userInitiated);
    return queue;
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
    grid_ = ImagePickerGridViewController::make();
    std::weak_ptr<ImagePickerController> weakSelf =
        std::static_pointer_cast<ImagePickerController>(shared_from_this());
    scanLibrary();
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

void ImagePickerController::scanLibrary() {
    // A large folder takes a while to list: the grid fills as the scan goes, the window stays responsive.
    std::weak_ptr<ImagePickerGridViewController> weakGrid = grid_;
    const auto folder = library_->photosFolder();
    foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated)->async([weakGrid, folder] {
        auto main = foundation::DispatchQueue::main();
        scanLibraryImages(folder, {}, [&](std::vector<LibraryImage> found) {
            main->async([weakGrid, found = std::move(found)]() mutable {
                if (auto grid = weakGrid.lock())
                    grid->addImages(std::move(found));
            });
        });
        main->async([weakGrid] {
            if (auto grid = weakGrid.lock())
                grid->finishScan();
        });
    });
}

void ImagePickerController::viewWillAppear(bool animated) {
    NavigationController::viewWillAppear(animated);
    if (grid_)
        grid_->resumeThumbnails();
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
    dropPendingOpen();
    // Thumbnails of a closed picker are of no use: the decodes still waiting would only keep the threads
    // busy.
    if (grid_)
        grid_->stopThumbnails();
    if (auto* window = view()->window())
        window->onDropFile = std::move(previousDropHandler_);
    previousDropHandler_ = nullptr;
}

bool ImagePickerController::pick(const std::filesystem::path& file) {
    return tellDelegate(file, decodePicked(file)) == graphics::DecodeError::none;
}

graphics::DecodeError ImagePickerController::tellDelegate(const std::filesystem::path& file,
                                                          const graphics::DecodeResult& decoded) {
    if (!decoded)
        return decoded.error;
    if (auto d = delegate.lock())
        d->imagePickerControllerDidFinishPickingMediaWithInfo(
            *this,
            {{ImagePickerInfoKey::originalImage, decoded.image}, {ImagePickerInfoKey::imageURL, file}});
    return graphics::DecodeError::none;
}

void ImagePickerController::pickOrExplain(const std::filesystem::path& file) {
    if (pendingOpen_)
        return; // one photo at a time: the tile being opened shows it
    const auto open = ++opens_;
    pendingOpen_ = open;
    if (grid_)
        grid_->setOpening(file);
    // A camera photo takes a second or more to decode: the window keeps drawing and answering meanwhile.
    std::weak_ptr<ImagePickerController> weakSelf =
        std::static_pointer_cast<ImagePickerController>(shared_from_this());
    pickedPhotoQueue()->async([weakSelf, open, file] {
        auto decoded = decodePicked(file);
        foundation::DispatchQueue::main()->async([weakSelf, open, file, decoded = std::move(decoded)] {
            if (auto self = weakSelf.lock())
                self->finishOpening(open, file, decoded);
        });
    });
}

void ImagePickerController::finishOpening(std::uint64_t open, const std::filesystem::path& file,
                                          const graphics::DecodeResult& decoded) {
    if (pendingOpen_ != open)
        return; // cancelled or put away meanwhile
    dropPendingOpen();
    const auto error = tellDelegate(file, decoded);
    if (error == graphics::DecodeError::none || presentedViewController())
        return;
    // The picker stays: another photo can be chosen once the alert is closed.
    auto alert = ui::AlertController::makeNotice(
        foundation::localized("Cannot Open Photo", "title of the alert for a photo that cannot be opened"),
        explanation(error));
    present(alert, true);
}

void ImagePickerController::dropPendingOpen() {
    pendingOpen_.reset();
    if (grid_)
        grid_->setOpening(std::nullopt);
}

void ImagePickerController::cancel() {
    dropPendingOpen();
    if (auto d = delegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismiss(true);
}

} // namespace quorbel::photos
