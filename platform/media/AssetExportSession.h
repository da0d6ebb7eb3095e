#pragma once

#include <string>
#include <vector>

namespace quorbel::media {

inline constexpr const char* AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr const char* AVAssetExportPresetHEVCHighestQuality = "AVAssetExportPresetHEVCHighestQuality";

// Export presets this platform offers. HEVC is not among them: movies are written as H.264.
struct AssetExportSession {
    static std::vector<std::string> allExportPresets() { return {AVAssetExportPresetHighestQuality}; }
};

} // namespace quorbel::media
