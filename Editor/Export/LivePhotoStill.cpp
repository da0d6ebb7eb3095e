/*
 * Writes a Live Photo's still. The image is encoded as a full-quality JPEG, the target directory
 * and the JPEG are checked, and the identifier goes under the Apple maker note's
 * content-identifier key. The file is then written atomically to
 * VideoGenerator::stillURL(identifier), the place the library step reads it from beside the movie
 * of the same identifier. Each failure prints a message and returns false.
 */
#include "Editor/Export/LivePhotoStill.h"

#include "Editor/Export/VideoGenerator.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/ExifReader.h"
#include "platform/graphics/ExifWriter.h"
#include "platform/graphics/ImageCodec.h"

using namespace quorbel;

bool writeLivePhotoStill(const graphics::Image& image, const std::string& identifier) {
    const auto jpeg = graphics::encodeJPEG(image, 1.0);
    if (!jpeg) {
        foundation::console::print("error creating jpg");
        return false;
    }
    const auto url = VideoGenerator::stillURL(identifier);
    std::error_code error;
    if (!std::filesystem::is_directory(url.parent_path(), error)) {
        foundation::console::print("The specified directory does not exist");
        return false;
    }
    if (!graphics::isWellFormedJpeg(*jpeg)) {
        foundation::console::print("Image data is missing");
        return false;
    }
    graphics::AppleMakerNote note;
    note.entries[graphics::AppleMakerNote::kContentIdentifierKey] = identifier;
    const auto still = graphics::jpegWithMakerApple(*jpeg, note);
    if (!still) {
        foundation::console::print("Metadata of image could not be copied");
        return false;
    }
    return foundation::writeFileAtomically(
        url, std::string_view(reinterpret_cast<const char*>(still->data()), still->size()));
}
