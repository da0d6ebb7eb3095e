#pragma once

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/containers/NavigationController.h"

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorbel::photos {

class PhotoLibrary;
class ImagePickerController;
class ImagePickerGridViewController;

// Keys of a pick's result, as the phone toolkit's.
enum class ImagePickerInfoKey {
    originalImage, // std::shared_ptr<const graphics::Image>, its EXIF orientation kept
    editedImage,   // never set: the picker offers no editing
    imageURL,      // std::filesystem::path of the picked file
};
using ImagePickerInfo = std::map<ImagePickerInfoKey, std::any>;

// The picker's reports on the main thread. Without a cancel answer the picker dismisses itself.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const ImagePickerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// A modal grid of the photo library folder's pictures, newest first; a tap picks one. While it is shown,
// a picture file dropped on the window is picked too. Pictures are decoded within the same limits as
// downloads (a hostile file gives nothing), but a camera photo above them is reduced while it is decoded
// to fit (DecodeOptions::fitted); their orientation tag is kept, so callers make them upright. A tapped
// or dropped file that cannot be opened brings up an alert over the picker, which stays and says why:
// too large, damaged or not a picture. A tapped or dropped photo is decoded off the main thread, one at a
// time, while its tile shows progress and other taps are ignored; Cancel, or the picker going away, drops
// the photo being opened and nothing is told of it.
class ImagePickerController : public ui::NavigationController {
public:
    static std::shared_ptr<ImagePickerController> make(std::shared_ptr<PhotoLibrary> library = nullptr);

    std::weak_ptr<ImagePickerControllerDelegate> delegate;
    std::shared_ptr<PhotoLibrary> library() const { return library_; }
    std::shared_ptr<ImagePickerGridViewController> gridController() const { return grid_; }

    // Picks the file at once, decoding it on the calling thread: the delegate hears of it when it decodes;
    // false (and nothing told) otherwise.
    bool pick(const std::filesystem::path& file);
    void cancel();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    explicit ImagePickerController(std::shared_ptr<PhotoLibrary> library);

private:
    // Why the file could not be picked; none when the delegate was told of it.
    graphics::DecodeError tellDelegate(const std::filesystem::path& file,
                                       const graphics::DecodeResult& decoded);
    void scanLibrary();
    // Decodes the file in the background, then tells the delegate or explains in an alert.
    void pickOrExplain(const std::filesystem::path& file);
    void finishOpening(std::uint64_t open, const std::filesystem::path& file,
                       const graphics::DecodeResult& decoded);
    void dropPendingOpen();

    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<ImagePickerGridViewController> grid_;
    std::function<void(const std::string&)> previousDropHandler_;
    std::uint64_t opens_ = 0;
    std::optional<std::uint64_t> pendingOpen_;
};

} // namespace quorbel::photos
