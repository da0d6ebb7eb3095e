/*
 * Pulls the picked image out of an image-picker info map, preferring the edited image over the
 * original.
 */
#include "ImageSources/PickedImage.h"

using namespace quorbel;

std::shared_ptr<const graphics::Image> pickedImage(const photos::ImagePickerInfo& info,
                                                   photos::ImagePickerInfoKey key) {
    auto it = info.find(key);
    if (it == info.end())
        return nullptr;
    // The pointer form of any_cast yields null for a value of any other type, which counts as no
    // image.
    if (auto* image = std::any_cast<std::shared_ptr<const graphics::Image>>(&it->second))
        return *image;
    return nullptr;
}

std::shared_ptr<const graphics::Image> pickedImage(const photos::ImagePickerInfo& info) {
    if (auto edited = pickedImage(info, photos::ImagePickerInfoKey::editedImage))
        return edited;
    return pickedImage(info, photos::ImagePickerInfoKey::originalImage);
}
