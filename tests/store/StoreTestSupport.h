#pragma once

#include "platform/graphics/Image.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace storetest {

// A folder of its own under /tmp, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Two entities: "Album" (title, count Int16 = 7, ratio Float = 0.25, cover image, placement transform,
// photos to-many cascade, note to-one one-to-one cascade) and "Photo" (position Double, caption, album
// to-one nullify), "Note" (text, album one-to-one nullify). `version` 2 adds Photo.rating.
std::shared_ptr<const quorbel::store::ManagedObjectModel> testModel(int version = 1);

// A container over testModel() with its database at `file`, loaded; fails the test on a load error.
std::shared_ptr<quorbel::store::PersistentContainer> openContainer(const std::filesystem::path& file,
                                                                   int version = 1);

// An opaque image whose pixels depend on `seed`.
std::shared_ptr<const quorbel::graphics::Image> patternImage(int width, int height, int seed);
bool samePixels(const quorbel::graphics::Image& a, const quorbel::graphics::Image& b);

// Runs `sql` on a separate connection to `file`; returns the first column of the first row as text.
std::string rawQuery(const std::filesystem::path& file, const std::string& sql);
std::string fileBytes(const std::filesystem::path& file);

} // namespace storetest
