#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Editor/Layers/LayerImageSources.h"

namespace quorbel::photos {
class PhotoLibrary;
}

// The add-layer menu's screens in the running app: the photo library picker, the stock-image and
// stock-photo pickers and the image downloader, each behind the layers strip's own delegate interface.
class AppLayerImageSources : public LayerImageSources {
public:
    static std::shared_ptr<AppLayerImageSources> make();

    // The library the photo picker shows; nullptr means the shared one.
    std::shared_ptr<quorbel::photos::PhotoLibrary> photoLibrary;

    std::shared_ptr<quorbel::ui::ViewController>
    makeImagePicker(const std::shared_ptr<LayerImagePickerDelegate>& delegate) override;
    std::shared_ptr<quorbel::ui::ViewController>
    makePixabayPicker(const std::shared_ptr<LayerPixabayPickerDelegate>& delegate) override;
    std::shared_ptr<quorbel::ui::ViewController>
    makeStockPhotoPicker(const std::shared_ptr<LayerStockPhotoPickerDelegate>& delegate) override;
    std::shared_ptr<LayerImageDownloader> makeImageDownloader() override;
    std::string stockPhotoWebRoot() const override;
    void openLink(const std::string& url, std::weak_ptr<quorbel::ui::ViewController> screen) override;

protected:
    AppLayerImageSources() = default;

private:
    // The pickers hold their delegates weakly, so the forwarders live here as long as their picker does.
    void keep(const std::shared_ptr<quorbel::ui::ViewController>& picker, std::shared_ptr<void> forwarder);
    std::vector<std::pair<std::weak_ptr<quorbel::ui::ViewController>, std::shared_ptr<void>>> forwarders_;
};
