// Crop templates and entries.
#include "Model/CropModel.h"
#include "Model/EditorModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ModelCropTemplate, RawValuesAndStoredCodes) {
    const std::pair<long, std::optional<CropTemplate>> cases[] = {
        {0, CropTemplate::original},  {7, CropTemplate::r235_1}, {100, CropTemplate::igSquare},
        {112, CropTemplate::lw7p_8p}, {8, std::nullopt},         {99, std::nullopt},
        {113, std::nullopt},          {-1, std::nullopt},
    };
    for (auto [raw, expected] : cases) {
        EXPECT_EQ(CropTemplates::fromRaw(raw), expected) << raw;
    }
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

TEST(ModelCropModel, ListsHoldTheirEntriesInOrder) {
    auto icon = quorbel::graphics::Image::filled(2, 2, {1, 2, 3, 255});
    std::vector<std::string> loaded;
    CropModel model([&](const std::string& name) {
        loaded.push_back(name);
        return icon;
    });
    EXPECT_EQ(loaded.size(), 5u); // each icon name once
    ASSERT_EQ(model.ratios.size(), 8u);
    ASSERT_EQ(model.templates.size(), 13u);
    EXPECT_EQ(model.ratios[0].template_, CropTemplate::original);
    EXPECT_TRUE(model.ratios[1].freeForm);
    EXPECT_EQ(model.ratios[3].ratio, 16.0 / 9.0);
    for (const auto& crop : model.ratios) {
        EXPECT_TRUE(crop.liveWallpaper && !crop.minDuration && !crop.maxDuration && !crop.size && !crop.icon);
    }
    int wallpapers = 0;
    for (const auto& crop : model.templates) {
        EXPECT_FALSE(crop.ratio || crop.freeForm);
        EXPECT_TRUE(crop.size && crop.label);
        wallpapers += crop.liveWallpaper;
        if (crop.liveWallpaper) {
            EXPECT_GE(CropTemplates::rawValue(crop.template_), 108);
        }
    }
    EXPECT_EQ(wallpapers, 5);
    EXPECT_EQ(model.templates[2].minDuration, 20);
    EXPECT_EQ(model.templates[3].maxDuration, 7);
    EXPECT_EQ(model.templates[12].size, (quorbel::graphics::Size{1242, 2208}));
}

TEST(ModelCropModel, EqualityCoversEveryField) {
    CropModel model([](const std::string& name) {
        // A different image per name, so icons tell entries apart.
        return quorbel::graphics::Image::filled(1, 1, {static_cast<std::uint8_t>(name.size()), 0, 0, 255});
    });
    const auto& igStory = model.templates[1];
    const auto& fbStory = model.templates[4];
    const auto& snapStory = model.templates[5];
    EXPECT_EQ(igStory.label, fbStory.label);
    EXPECT_EQ(fbStory.size, snapStory.size);
    EXPECT_FALSE(igStory == fbStory);
    EXPECT_FALSE(fbStory == snapStory);
    auto copy = fbStory;
    EXPECT_TRUE(copy == fbStory);
    copy.liveWallpaper = !copy.liveWallpaper;
    EXPECT_FALSE(copy == fbStory);
    copy = model.ratios[0];
    copy.maxDuration = 10;
    EXPECT_FALSE(copy == model.ratios[0]);

    EditorModel editor;
    EXPECT_FALSE(editor.cropModel);
}

} // namespace
