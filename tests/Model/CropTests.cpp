// Crop templates and entries.
#include "Model/CropModel.h"
#include "Model/EditorModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The ratio entries use raw values 0 to 7 and the templates 100 to 112. So 8 and 99 fall in the
// gap between them, and -1 and 113 fall outside.
TEST(ModelCropTemplate, RawValuesAndStoredCodes) {
    const std::pair<long, std::optional<CropTemplate>> cases[] = {
        {0, CropTemplate::original},  {7, CropTemplate::r235_1}, {100, CropTemplate::igSquare},
        {112, CropTemplate::lw7p_8p}, {8, std::nullopt},         {99, std::nullopt},
        {113, std::nullopt},          {-1, std::nullopt},
    };
    for (auto [raw, expected] : cases) {
        EXPECT_EQ(CropTemplates::fromRaw(raw), expected) << raw;
    }
    // Every raw value in -5 to 199 that fromRaw accepts must come back unchanged from both
    // rawValue and storedCode. The count of 21 matches the 8 ratio rows plus the 13 template rows
    // below.
    int cases21 = 0;
    for (long raw = -5; raw < 200; ++raw) {
        if (auto t = CropTemplates::fromRaw(raw)) {
            ++cases21;
            EXPECT_EQ(CropTemplates::rawValue(*t), raw);
            EXPECT_EQ(CropTemplates::storedCode(*t), raw);
        }
    }
    EXPECT_EQ(cases21, 21);
}

// Every entry of both lists, in list order; "-" stands for an absent icon.
struct CropRow {
    CropTemplate template_;
    const char* label;
    // Set only on ratio rows with a fixed shape. It is compared exactly, so 9:16 is written as
    // 0.5625, which is 9/16 exactly.
    std::optional<double> ratio;
    std::optional<quorbel::graphics::Size> size;
    const char* icon;
    bool freeForm;
    // Only the cover (min 20), profile (7), and Facebook and Snapchat story rows (15, 10) have
    // durations.
    std::optional<int> minDuration, maxDuration;
    // True for every ratio row and the device rows, and false for the social templates.
    bool liveWallpaper;
};

// Keeps the table rows short; it converts to any of the empty optionals.
constexpr auto none = std::nullopt;
using Size = quorbel::graphics::Size;

// clang-format off
const CropRow kRatioRows[] = {
    {CropTemplate::original, "Original", none,       none, "-", false, none, none, true},
    {CropTemplate::free,     "Free",     none,       none, "-", true,  none, none, true},
    {CropTemplate::r1_1,     "1:1",      1.0,        none, "-", false, none, none, true},
    {CropTemplate::r16_9,    "16:9",     16.0 / 9.0, none, "-", false, none, none, true},
    {CropTemplate::r9_16,    "9:16",     0.5625,     none, "-", false, none, none, true},
    {CropTemplate::r4_3,     "4:3",      4.0 / 3.0,  none, "-", false, none, none, true},
    {CropTemplate::r3_4,     "3:4",      0.75,       none, "-", false, none, none, true},
    {CropTemplate::r235_1,   "2.35:1",   2.35,       none, "-", false, none, none, true},
};
// Template rows have a pixel size instead of a ratio, and an icon named for their service.
const CropRow kTemplateRows[] = {
    {CropTemplate::igSquare,    "Square",    none, Size{1080, 1080}, "icon-instagram", false, none, none, false},
    {CropTemplate::igStory,     "Story",     none, Size{1080, 1920}, "icon-instagram", false, none, none, false},
    {CropTemplate::fbCover,     "Cover",     none, Size{1280, 720},  "icon-facebook",  false, 20,   none, false},
    {CropTemplate::fbProfile,   "Profile",   none, Size{360, 360},   "icon-facebook",  false, none, 7,    false},
    {CropTemplate::fbStory,     "Story",     none, Size{1080, 1920}, "icon-facebook",  false, none, 15,   false},
    {CropTemplate::snapStory,   "Story",     none, Size{1080, 1920}, "icon-snapchat",  false, none, 10,   false},
    {CropTemplate::twLandscape, "Landscape", none, Size{1280, 720},  "icon-twitter",   false, none, none, false},
    {CropTemplate::twPortrait,  "Portrait",  none, Size{720, 1280},  "icon-twitter",   false, none, none, false},
    {CropTemplate::lwX_Xs,      "X / Xs",    none, Size{1125, 2436}, "icon-apple",     false, none, none, true},
    {CropTemplate::lwXsMax,     "Xs Max",    none, Size{1242, 2688}, "icon-apple",     false, none, none, true},
    {CropTemplate::lwXr,        "Xr",        none, Size{828, 1792},  "icon-apple",     false, none, none, true},
    {CropTemplate::lw7_8,       "7 / 8",     none, Size{750, 1334},  "icon-apple",     false, none, none, true},
    {CropTemplate::lw7p_8p,     "7+ / 8+",   none, Size{1242, 2208}, "icon-apple",     false, none, none, true},
};
// clang-format on

TEST(ModelCropModel, EveryEntryHoldsItsLabelShapeIconDurationsAndWallpaperFlag) {
    // A distinct image per name, so each entry's icon tells which name it was loaded under.
    std::map<const quorbel::graphics::Image*, std::string> iconNames;
    // Every name the icon loader is asked for. After sorting, exactly five distinct names must be
    // left, so each icon is loaded once, not once per row.
    std::vector<std::string> loaded;
    CropModel model([&](const std::string& name) {
        loaded.push_back(name);
        // The red channel is the load count, 1 to 5, so each loaded image is distinct; `iconNames`
        // maps its address back to the name.
        auto image =
            quorbel::graphics::Image::filled(1, 1, {static_cast<std::uint8_t>(loaded.size()), 0, 0, 255});
        iconNames[image.get()] = name;
        return image;
    });
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"icon-apple", "icon-facebook", "icon-instagram",
                                                "icon-snapchat", "icon-twitter"}));
    // Compares the list with the rows position by position. A size mismatch ends the lambda at the
    // ASSERT, so rows[i] is never read past its end.
    auto check = [&](const std::vector<CropModel::Crop>& list, const auto& rows) {
        ASSERT_EQ(list.size(), std::size(rows));
        for (size_t i = 0; i < list.size(); ++i) {
            const CropModel::Crop& crop = list[i];
            const CropRow& row = rows[i];
            // Needed because "Story" names three template rows; the trace tells their failures
            // apart only together with the index.
            SCOPED_TRACE(row.label);
            EXPECT_EQ(crop.template_, row.template_);
            EXPECT_EQ(crop.label, std::optional<std::string>(row.label));
            EXPECT_EQ(crop.ratio, row.ratio);
            EXPECT_EQ(crop.size, row.size);
            // A missing icon reads as "-". An unknown pointer would add an empty name through
            // operator[], which fails against every row.
            EXPECT_EQ(crop.icon ? iconNames[crop.icon.get()] : "-", row.icon);
            EXPECT_EQ(crop.freeForm, row.freeForm);
            EXPECT_EQ(crop.minDuration, row.minDuration);
            EXPECT_EQ(crop.maxDuration, row.maxDuration);
            EXPECT_EQ(crop.liveWallpaper, row.liveWallpaper);
        }
    };
    check(model.ratios, kRatioRows);
    check(model.templates, kTemplateRows);
}

TEST(ModelCropModel, EqualityCoversEveryField) {
    CropModel model([](const std::string& name) {
        // A different image per name, so icons tell entries apart.
        return quorbel::graphics::Image::filled(1, 1, {static_cast<std::uint8_t>(name.size()), 0, 0, 255});
    });
    // Indexes 1, 4 and 5 follow kTemplateRows: three "Story" entries, all 1080 × 1920, so label
    // and size alone cannot tell them apart.
    const auto& igStory = model.templates[1];
    const auto& fbStory = model.templates[4];
    const auto& snapStory = model.templates[5];
    EXPECT_EQ(igStory.label, fbStory.label);
    EXPECT_EQ(fbStory.size, snapStory.size);
    // igStory and fbStory differ in icon and in maxDuration (none against 15); fbStory and
    // snapStory differ in icon and in 15 against 10.
    EXPECT_FALSE(igStory == fbStory);
    EXPECT_FALSE(fbStory == snapStory);
    auto copy = fbStory;
    EXPECT_TRUE(copy == fbStory);
    // Only liveWallpaper changes here, so the inequality shows that this field is compared.
    copy.liveWallpaper = !copy.liveWallpaper;
    EXPECT_FALSE(copy == fbStory);
    // "Original" has no durations, so setting maxDuration alone must break equality.
    copy = model.ratios[0];
    copy.maxDuration = 10;
    EXPECT_FALSE(copy == model.ratios[0]);

    EditorModel editor;
    // An editor model starts without a crop model.
    EXPECT_FALSE(editor.cropModel);
}

} // namespace
