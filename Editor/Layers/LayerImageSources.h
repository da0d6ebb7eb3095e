#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

// The screens the add-layer flows present, as the layers strip sees them. The image-sourcing module and
// the app supply them through LayerImageSources::shared(); tests install fakes.

// What the photo picker hands back: the edited image, else the original (either may be missing).
struct LayerPickedMedia {
    std::shared_ptr<const quorbel::graphics::Image> editedImage;
    std::shared_ptr<const quorbel::graphics::Image> originalImage;
};

class LayerImagePickerDelegate {
public:
    virtual ~LayerImagePickerDelegate() = default;
    virtual void imagePickerDidFinishPicking(quorbel::ui::ViewController& picker,
                                             const LayerPickedMedia& media) = 0;
    virtual void imagePickerDidCancel(quorbel::ui::ViewController& picker) = 0;
};

// The stock-image search picker's one callback: the chosen hit's large-image address (may be empty).
class LayerPixabayPickerDelegate {
public:
    virtual ~LayerPixabayPickerDelegate() = default;
    virtual void didSelectImage(quorbel::ui::ViewController& picker, const std::string& imageURL) = 0;
};

// The stock-photo picker's records: a photo's full-size address and the photographer's user name.
struct LayerStockPhoto {
    std::optional<std::string> fullURL;
};
struct LayerStockPhotoUser {
    std::string username;
};

class LayerStockPhotoPickerDelegate {
public:
    virtual ~LayerStockPhotoPickerDelegate() = default;
    virtual void stockPhotoPickerDidPick(quorbel::ui::ViewController& picker,
                                         const std::vector<LayerStockPhoto>& photos) = 0;
    virtual void stockPhotoPickerDidTapUser(quorbel::ui::ViewController& picker,
                                            const LayerStockPhotoUser& user) = 0;
};

// The image downloader: a screen (over full screen, cross-dissolve) that fetches one image and calls back on
// the main queue with it, or with nothing when the download failed or was cancelled.
class LayerImageDownloader {
public:
    virtual ~LayerImageDownloader() = default;
    virtual std::shared_ptr<quorbel::ui::ViewController> screen() = 0;
    virtual void
    download(const std::string& url,
             std::function<void(std::shared_ptr<const quorbel::graphics::Image>)> completion) = 0;
};

class LayerImageSources {
public:
    virtual ~LayerImageSources() = default;

    // The photo library picker; its delegate is held weakly.
    virtual std::shared_ptr<quorbel::ui::ViewController>
    makeImagePicker(const std::shared_ptr<LayerImagePickerDelegate>& delegate) = 0;
    // The stock-image search picker; it holds its delegate strongly.
    virtual std::shared_ptr<quorbel::ui::ViewController>
    makePixabayPicker(const std::shared_ptr<LayerPixabayPickerDelegate>& delegate) = 0;
    // The stock-photo service's picker (single selection); its delegate is held weakly.
    virtual std::shared_ptr<quorbel::ui::ViewController>
    makeStockPhotoPicker(const std::shared_ptr<LayerStockPhotoPickerDelegate>& delegate) = 0;
    virtual std::shared_ptr<LayerImageDownloader> makeImageDownloader() = 0;
    // The stock-photo service's web root for profile pages ("https://host"), a setting.
    virtual std::string stockPhotoWebRoot() const = 0;
    // Opens a web link tapped on `screen`; when nothing opens it, the screen (or what it presents on top)
    // says so.
    virtual void openLink(const std::string& url, std::weak_ptr<quorbel::ui::ViewController> screen) = 0;

    // The sources the layers strip uses; nullptr until the app installs them (the rows then do nothing).
    static std::shared_ptr<LayerImageSources>& shared();
};
