#pragma once

// A fresh home folder for a store benchmark, so its files never meet a real home's.

#include "Model/UIImageTransformer.h"
#include "platform/store/ValueTransformer.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace quorbel::bench {

// Makes a new folder named `prefix` plus a unique ending under the temporary folder, points QUORBEL_HOME at
// it and registers the image transformer the project store needs. The caller removes the folder.
inline std::filesystem::path makeStoreBenchHome(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::filesystem::path folder = mkdtemp(pattern.data());
    setenv("QUORBEL_HOME", folder.c_str(), 1);
    store::ValueTransformer::setValueTransformer(std::make_shared<UIImageTransformer>(),
                                                 UIImageTransformer::name);
    return folder;
}

} // namespace quorbel::bench
