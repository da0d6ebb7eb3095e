#pragma once

#include <filesystem>
#include <string>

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

} // namespace quorbel::photos::testing
