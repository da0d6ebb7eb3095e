#pragma once

#include "Model/CropTemplate.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The crop choices the crop screen offers: eight ratio entries and thirteen fixed-size templates.
class CropModel {
public:
    // One crop choice; a value, copied whole and never changed.
    struct Crop {
        CropTemplate template_ = CropTemplate::original; // "template" in the data model
        std::optional<double> ratio;                     // width / height, fixed-ratio entries only
        std::optional<quorbel::graphics::Size> size;     // output pixels, templates only
        std::shared_ptr<const quorbel::graphics::Image> icon;
        std::optional<std::string> label;
        bool freeForm = false;
        std::optional<int> minDuration; // seconds; none: no lower limit
        std::optional<int> maxDuration; // seconds; none: no upper limit
        bool liveWallpaper = false;

        // All nine fields; icons by identity (the same image object).
        friend bool operator==(const Crop& a, const Crop& b);
    };

    using IconLoader =
        std::function<std::shared_ptr<const quorbel::graphics::Image>(const std::string& name)>;

    // Builds both lists; localised labels are looked up now, and each of the five icon names is loaded
    // once through `iconLoader` (no icons without one) and shared by the entries that name it.
    explicit CropModel(const IconLoader& iconLoader = {});

    std::vector<Crop> ratios;
    std::vector<Crop> templates;
};
