// The three menus' option tables and the starting values of a new layer and its settings.
#include "ModelTestSupport.h"

#include "Model/MenuViewModel.h"
#include "Model/ProjectModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace modeltest;

namespace {

// How an option's value is read: a toggle through isOn, a slider through normalValue, an index
// through index.
enum class Kind { toggle, slider, index };

// One menu option as the tests expect it: its menu, key, kind and displayed range.
struct Row {
    const char* menu;
    const char* key;
    Kind kind;
    int min, max;
};

// clang-format off
const Row kRows[] = {
    {"Mix",     "erase",      Kind::toggle, 0,    1},
    {"Mix",     "fill",       Kind::toggle, 0,    1},
    {"Mix",     "brushSize",  Kind::slider, 0,    100},
    {"Mix",     "opacity",    Kind::slider, 0,    100},
    {"Mix",     "feather",    Kind::slider, 0,    100},
    {"Animate", "animate",    Kind::toggle, 0,    1},
    {"Animate", "stop",       Kind::toggle, 0,    1},
    {"Animate", "brushSize",  Kind::slider, 0,    100},
    {"Animate", "strength",   Kind::slider, 0,    100},
    {"Animate", "feather",    Kind::slider, 0,    100},
    {"Animate", "speed",      Kind::slider, 1,    5},
    {"Adjust",  "blending",   Kind::index,  0,    1},
    {"Adjust",  "hue",        Kind::slider, 0,    360},
    {"Adjust",  "opacity",    Kind::slider, 0,    100},
    {"Adjust",  "contrast",   Kind::slider, -100, 100},
    {"Adjust",  "brightness", Kind::slider, -100, 100},
    {"Adjust",  "saturation", Kind::slider, -100, 100},
};
// clang-format on

class ModelSettingsTables : public ProjectsContainerTest {
protected:
    // One layer in a fresh free-crop project; each test starts from its own new layer.
    std::shared_ptr<LayerМО> layer = ProjectModel(container, CropTemplate::free, nullptr, 10, 10)
                                         .projectMO->addLayer(patternImage(2, 2, 0));

    // Maps a menu name to the settings object that stores its values; any name other than Mix or
    // Animate gives the adjustment settings.
    quorbel::store::ManagedObject& settings(const std::string& menu) {
        if (menu == "Mix")
            return *layer->mixSettings();
        if (menu == "Animate")
            return *layer->animateSettings();
        return *layer->adjustmentSettings();
    }
    // Same mapping, giving the menu view model built over those settings.
    std::shared_ptr<MenuViewModel> menuViewModel(const std::string& menu) {
        if (menu == "Mix")
            return layer->mixSettings()->menuViewModel();
        if (menu == "Animate")
            return layer->animateSettings()->menuViewModel();
        return layer->adjustmentSettings()->menuViewModel();
    }
};

TEST_F(ModelSettingsTables, EachMenuShowsExactlyItsKeysWithTheirKindRangeAndSetting) {
    // Every setting gets a value of its own first, so an option showing another key's setting stands out.
    std::map<std::string, int> ordinal;
    for (const Row& row : kRows) {
        // n counts rows within each menu from 1, so every setting gets its own value: toggles
        // alternate true and false, sliders get 0.0625 times n, and the index gets 3.
        const int n = ++ordinal[row.menu];
        auto& object = settings(row.menu);
        if (row.kind == Kind::toggle)
            object.setValue(row.key, n % 2 == 1);
        else if (row.kind == Kind::slider)
            object.setValue(row.key, 0.0625 * n);
        else
            object.setValue(row.key, std::int64_t{3});
    }
    for (const char* menu : {"Mix", "Animate", "Adjust"}) {
        SCOPED_TRACE(menu);
        const auto model = menuViewModel(menu);
        std::set<std::string> expectedKeys, keys;
        // n is counted again per menu in the same way, so each row's expected value matches the
        // one set above.
        int n = 0;
        for (const Row& row : kRows) {
            if (std::string(row.menu) != menu)
                continue;
            ++n;
            SCOPED_TRACE(row.key);
            expectedKeys.insert(row.key);
            const auto option = model->option(row.key);
            ASSERT_TRUE(option);
            EXPECT_EQ(option->minValue(), row.min);
            EXPECT_EQ(option->maxValue(), row.max);
            switch (row.kind) {
            case Kind::toggle:
                EXPECT_EQ(option->isOn(), n % 2 == 1);
                // Accessors for a different kind return zero or false.
                EXPECT_EQ(option->normalValue(), 0.0f);
                EXPECT_EQ(option->index(), 0);
                break;
            case Kind::slider:
                // A slider reads back its stored value unchanged; e.g. Mix brushSize, the third
                // Mix row, reads 0.1875.
                EXPECT_EQ(option->normalValue(), 0.0625f * n);
                EXPECT_FALSE(option->isOn());
                EXPECT_EQ(option->index(), 0);
                break;
            case Kind::index:
                EXPECT_EQ(option->index(), 3);
                EXPECT_EQ(option->normalValue(), 0.0f);
                EXPECT_FALSE(option->isOn());
                break;
            }
        }
        // The menu must list no key beyond the table's rows.
        for (const auto& [key, option] : model->options)
            keys.insert(key);
        EXPECT_EQ(keys, expectedKeys);
    }
}

TEST_F(ModelSettingsTables, NewLayerStartsVisibleUnlockedWithNeutralSettings) {
    // Neutral colour (the adjustment filter's identity point), fully opaque, the mask brush erasing and the
    // motion brush painting, mid-range brushes.
    EXPECT_EQ(std::tuple(layer->visible(), layer->locked()), std::tuple(true, false));
    const auto adjust = layer->adjustmentSettings();
    // Brightness, contrast and saturation are stored as 0.5, which the adjustment menu shows as 0
    // on −100...100.
    EXPECT_EQ(std::tuple(adjust->blending(), adjust->brightness(), adjust->contrast(), adjust->hue(),
                         adjust->opacity(), adjust->saturation()),
              std::tuple(0, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f));
    const auto mix = layer->mixSettings();
    EXPECT_EQ(std::tuple(mix->erase(), mix->fill(), mix->brushSize(), mix->feather(), mix->opacity()),
              std::tuple(true, false, 0.5f, 0.5f, 1.0f));
    const auto animate = layer->animateSettings();
    EXPECT_EQ(std::tuple(animate->animate(), animate->stop(), animate->brushSize(), animate->feather(),
                         animate->speed(), animate->strength()),
              std::tuple(true, false, 0.5f, 0.5f, 0.5f, 0.5f));
}

} // namespace
