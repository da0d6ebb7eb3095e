#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/photos/ImagePickerController.h"

// The image a photo-library pick handed over: the edited image, else the original; nullptr when neither
// holds one.
std::shared_ptr<const quorbel::graphics::Image> pickedImage(const quorbel::photos::ImagePickerInfo& info);

// One of the two images of a pick, or nullptr when that key holds none.
std::shared_ptr<const quorbel::graphics::Image> pickedImage(const quorbel::photos::ImagePickerInfo& info,
                                                            quorbel::photos::ImagePickerInfoKey key);
