#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

// How an image is drawn: as its colours, or its alpha as a mask filled with the tint colour. Raw values as
// the phone toolkit's.
enum class ImageRenderingMode : int { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

// The app's named images: PNG files in the resources folder ("name@2x.png" at two pixels per point, or
// "name.png" at one), loaded once and shared, so the same name gives the same image object. Names listed in
// "template-images.txt" in that folder render as templates. Main thread only.
class ImageAssets {
public:
    // The image of that name; nil when no file has it.
    static std::shared_ptr<const graphics::Image> named(const std::string& name);
    // True for images that draw their alpha in the tint colour.
    static bool isTemplate(const graphics::Image* image);
    static bool isTemplate(const std::shared_ptr<const graphics::Image>& image) {
        return isTemplate(image.get());
    }
    // The same pixels as a new image object rendered the given way (automatic keeps the asset's own mode).
    static std::shared_ptr<const graphics::Image>
    withRenderingMode(const std::shared_ptr<const graphics::Image>& image, ImageRenderingMode mode);

    // The resources folder: $QUORBEL_RESOURCES, else "resources" or "../App/resources" next to the
    // executable, else App/resources of the source tree this file was built from.
    static std::filesystem::path resourcesDirectory();
    // Points the catalogue somewhere else and forgets every loaded image (tests).
    static void setResourcesDirectoryForTesting(std::optional<std::filesystem::path> directory);
};

} // namespace quorbel::ui
