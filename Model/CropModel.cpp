/*
 * Builds the crop screen's two fixed lists through two helper lambdas, each filling only the
 * fields its kind of entry uses and leaving the others at their defaults.
 */
#include "Model/CropModel.h"

#include "platform/foundation/Localization.h"

#include <map>

using quorbel::foundation::localized;

// Optional fields compare equal when both are empty or both hold equal values, so two fixed-size
// entries match on size but never on ratio.
bool operator==(const CropModel::Crop& a, const CropModel::Crop& b) {
    return a.template_ == b.template_ && a.ratio == b.ratio && a.size == b.size && a.icon == b.icon &&
           a.label == b.label && a.freeForm == b.freeForm && a.minDuration == b.minDuration &&
           a.maxDuration == b.maxDuration && a.liveWallpaper == b.liveWallpaper;
}

CropModel::CropModel(const IconLoader& iconLoader) {
    // Every ratio entry gets liveWallpaper and no size, icon or durations; only Free is freeForm,
    // and Original and Free carry no ratio.
    auto ratio = [](CropTemplate t, std::string label, std::optional<double> r, bool freeForm) {
        Crop crop;
        crop.template_ = t;
        crop.ratio = r;
        crop.label = std::move(label);
        crop.freeForm = freeForm;
        crop.liveWallpaper = true;
        return crop;
    };
    // 9:16 and 3:4 are written as their exact decimals 0.5625 and 0.75, while 16:9 and 4:3 have no
    // finite decimal form and are computed by division.
    ratios = {
        ratio(CropTemplate::original, localized("Original", "original aspect ratio"), std::nullopt, false),
        ratio(CropTemplate::free, localized("Free", "free aspect ratio"), std::nullopt, true),
        ratio(CropTemplate::r1_1, "1:1", 1.0, false),
        ratio(CropTemplate::r16_9, "16:9", 16.0 / 9.0, false),
        ratio(CropTemplate::r9_16, "9:16", 0.5625, false),
        ratio(CropTemplate::r4_3, "4:3", 4.0 / 3.0, false),
        ratio(CropTemplate::r3_4, "3:4", 0.75, false),
        ratio(CropTemplate::r235_1, "2.35:1", 2.35, false),
    };

    // Each name is loaded once and stored here, so all templates of one brand share the same image
    // object and compare equal on icon.
    std::map<std::string, std::shared_ptr<const quorbel::graphics::Image>> icons;
    for (const char* name :
         {"icon-instagram", "icon-facebook", "icon-snapchat", "icon-twitter", "icon-apple"}) {
        // Without a loader every name maps to null, so every template's icon is null.
        icons[name] = iconLoader ? iconLoader(name) : nullptr;
    }
    auto sized = [&](CropTemplate t, std::string label, double w, double h, const char* icon,
                     std::optional<int> minDuration, std::optional<int> maxDuration, bool liveWallpaper) {
        Crop crop;
        crop.template_ = t;
        crop.size = quorbel::graphics::Size{w, h};
        // operator[] would insert a null entry for a name outside the loop above; every name used
        // below is one of those five.
        crop.icon = icons[icon];
        crop.label = std::move(label);
        crop.minDuration = minDuration;
        crop.maxDuration = maxDuration;
        crop.liveWallpaper = liveWallpaper;
        return crop;
    };
    const auto story = localized("Story", "as in facebook story");
    // std::nullopt converts to an empty optional<int>, meaning no limit on that side.
    const auto none = std::nullopt;
    // Only the five icon-apple entries set liveWallpaper. Among the others, the cover has a
    // minimum of 20 seconds and the profile and the two stories have maximums of 7, 15 and 10.
    templates = {
        sized(CropTemplate::igSquare, localized("Square", "Square image"), 1080, 1080, "icon-instagram", none,
              none, false),
        sized(CropTemplate::igStory, story, 1080, 1920, "icon-instagram", none, none, false),
        sized(CropTemplate::fbCover, localized("Cover", "as in facebook cover"), 1280, 720, "icon-facebook",
              20, none, false),
        sized(CropTemplate::fbProfile, localized("Profile", "as in facebook profile picture"), 360, 360,
              "icon-facebook", none, 7, false),
        sized(CropTemplate::fbStory, story, 1080, 1920, "icon-facebook", none, 15, false),
        sized(CropTemplate::snapStory, story, 1080, 1920, "icon-snapchat", none, 10, false),
        sized(CropTemplate::twLandscape, localized("Landscape", "as landscape oriented image"), 1280, 720,
              "icon-twitter", none, none, false),
        sized(CropTemplate::twPortrait, localized("Portrait", "as portrait oriented image"), 720, 1280,
              "icon-twitter", none, none, false),
        sized(CropTemplate::lwX_Xs, "X / Xs", 1125, 2436, "icon-apple", none, none, true),
        sized(CropTemplate::lwXsMax, "Xs Max", 1242, 2688, "icon-apple", none, none, true),
        sized(CropTemplate::lwXr, "Xr", 828, 1792, "icon-apple", none, none, true),
        sized(CropTemplate::lw7_8, "7 / 8", 750, 1334, "icon-apple", none, none, true),
        sized(CropTemplate::lw7p_8p, "7+ / 8+", 1242, 2208, "icon-apple", none, none, true),
    };
}
