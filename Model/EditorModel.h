#pragma once

#include "Model/CropModel.h"

#include <optional>

// The editor screen's own model: the crop choice of the open project, when one is known. The export
// sheet copies it and applies its duration limits and live-wallpaper flag only when present.
class EditorModel {
public:
    std::optional<CropModel::Crop> cropModel;
};
