#pragma once

// Photo files for tests that pick through the real library grid: fixture copies, damaged files, the
// picker's tiles.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/ui/collection/CollectionView.h"

namespace quorbel::photos::testing {

// A copy of the fixture photo `fixture` (below the fixtures' "photos" folder) as `folder`/`name`, the folder
// made when missing: a photo library holding that one picture. Empty when the fixture is missing.
inline std::filesystem::path photoInFolder(const std::filesystem::path& folder, const std::string& fixture,
                                           const std::string& name) {
    const auto source = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / fixture;
    if (!std::filesystem::exists(source))
        return {};
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source, folder / name);
    return folder / name;
}

// In `folder`: "good.jpg" (a 640 x 480 photo), "empty.jpg" (0 bytes) and "truncated.jpg" (the same photo
// cut off in its picture data).
inline void writeDamagedAndGoodPhotos(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto good = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "DSCN0010.jpg";
    std::filesystem::copy_file(good, folder / "good.jpg");
    std::ofstream(folder / "empty.jpg", std::ios::binary);
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.resize(bytes.size() * 2 / 5);
    std::ofstream(folder / "truncated.jpg", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The grid's cell for the file called `name`, laid out where a finger can reach it. The folder is listed
// off the main thread: the main loop turns until the file is in the grid.
inline std::shared_ptr<ui::CollectionViewCell> pickerTile(ImagePickerController& picker,
                                                          const std::string& name) {
    auto grid = picker.gridController();
    if (!grid)
        return nullptr;
    const auto indexOf = [&]() -> std::optional<std::size_t> {
        const auto& images = grid->images();
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i].path.filename() == name)
                return i;
        return std::nullopt;
    };
    foundation::RunLoop::main().runUntil([&] { return indexOf().has_value(); }, 60.0);
    const auto index = indexOf();
    if (!index)
        return nullptr;
    grid->collectionView()->layoutIfNeeded();
    return grid->collectionView()->cellForItem(ui::IndexPath(static_cast<int>(*index), 0));
}

} // namespace quorbel::photos::testing
