#pragma once

#include <memory>
#include <string>

namespace quorbel::graphics {
class Image;
}

// Writes the still of a live photo: "<identifier>.jpg" in the temporary folder, the image as JPEG at quality
// 1.0 (its orientation kept in the EXIF) whose Apple maker note holds the identifier under key "17". Main
// thread, synchronous. Problems are console lines only ("error creating jpg", "The specified directory does
// not exist", "Image data is missing", "Metadata of image could not be copied"); false then, and no file.
[[nodiscard]] bool writeLivePhotoStill(const quorbel::graphics::Image& image, const std::string& identifier);
