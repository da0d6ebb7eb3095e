// Menu options and the conversions between layer settings and the menus' view models.
#include "ModelTestSupport.h"

#include "Model/MenuViewModel.h"
#include "Model/ProjectModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <tuple>

using namespace modeltest;

namespace {

TEST(ModelMenuOption, DisplayedValueIsComputedInSinglePrecisionAndTruncated) {
    struct Case {
        int min, max;
        float position;
        int shown;
    };
    // The shown value is min + (max - min) x position, cut toward zero: 200 x 0.2549 = 50.98 gives
    // -49.02, shown as -49, and 100 x 0.2549 gives 25.49, shown as 25.
    const Case cases[] = {
        {-100, 100, 0.25f, -50},
        {-100, 100, 0.2549f, -49},
        {0, 100, 0.2549f, 25},
        {1, 5, 0.0f, 1},
        {1, 5, 0.5f, 3},
        {1, 5, 1.0f, 5},
        {0, 360, 1.0f, 360},
        {-100, 100, 0.5f, 0},
        {0, 360, 0.5f, 180},
        // Fractions above one half are cut, not rounded: -50.5 and 359.64.
        {-100, 100, 0.2475f, -50},
        {0, 360, 0.999f, 359},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuViewModel::Option(c.min, c.max, c.position).value(), c.shown)
            << c.min << "..." << c.max << " at " << c.position;
    }
    // A 0..1 toggle at position 0 still shows 0 when switched on, so switching it on does not
    // change the shown value; a NaN position also shows 0.
    MenuViewModel::Option toggle(0, 1, 0);
    toggle.setIsOn(true);
    EXPECT_EQ(toggle.value(), 0);
    EXPECT_EQ(MenuViewModel::Option(0, 100, std::numeric_limits<float>::quiet_NaN()).value(), 0);
}

TEST(ModelMenuOption, BlendingIndexMapsOnlyTheElevenChoices) {
    // Indices 0 to 10 map to the same mode, while 11, 12, 40000 and -1 give none.
    const std::pair<long, std::optional<int>> cases[] = {{0, 0},
                                                         {9, 9},
                                                         {10, 10},
                                                         {11, std::nullopt},
                                                         {12, std::nullopt},
                                                         {-1, std::nullopt},
                                                         {40000, std::nullopt}};
    for (auto [index, mode] : cases) {
        EXPECT_EQ(blendingModeForIndex(index), mode) << index;
    }
}

// Each layer comes from its own project in the shared container; home is declared first so its
// folder exists before the container is built from its path.
class ModelLayerSettings : public ::testing::Test {
protected:
    TempHome home;
    std::shared_ptr<quorbel::store::PersistentContainer> container = projectsContainer(home.path());
    std::shared_ptr<LayerМО> layer = ProjectModel(container, CropTemplate::free, nullptr, 10, 10)
                                         .projectMO->addLayer(patternImage(2, 2, 0));
    std::shared_ptr<LayerМО> other = ProjectModel(container, CropTemplate::free, nullptr, 10, 10)
                                         .projectMO->addLayer(patternImage(2, 2, 0));

    // Gathering the keys into a set makes the comparison ignore the order of the options.
    static std::set<std::string> keys(const MenuViewModel& model) {
        std::set<std::string> k;
        for (const auto& [key, option] : model.options) {
            k.insert(key);
        }
        return k;
    }
};

TEST_F(ModelLayerSettings, MixOptionsRoundTrip) {
    auto mix = layer->mixSettings();
    auto model = mix->menuViewModel();
    EXPECT_EQ(keys(*model), (std::set<std::string>{"erase", "fill", "brushSize", "opacity", "feather"}));
    // Brush size shows on a 0 to 100 scale but is stored as the normal position, 0.1 below.
    EXPECT_EQ(model->option("brushSize")->maxValue(), 100);
    model->option("erase")->setIsOn(false);
    model->option("fill")->setIsOn(true);
    model->option("brushSize")->setNormalValue(0.1f);
    model->option("opacity")->setNormalValue(0.2f);
    model->option("feather")->setNormalValue(0.3f);
    // update reads each option's on state or normal position back into the stored settings.
    mix->update(model);
    EXPECT_EQ(std::tuple(mix->erase(), mix->fill(), mix->brushSize(), mix->opacity(), mix->feather()),
              std::tuple(false, true, 0.1f, 0.2f, 0.3f));
    // A fresh view model built from the updated settings shows the same values.
    auto back = mix->menuViewModel();
    EXPECT_EQ(back->option("feather")->normalValue(), 0.3f);
    EXPECT_TRUE(back->option("fill")->isOn());
}

TEST_F(ModelLayerSettings, AnimateOptionsRoundTrip) {
    auto animate = layer->animateSettings();
    auto model = animate->menuViewModel();
    EXPECT_EQ(keys(*model),
              (std::set<std::string>{"animate", "stop", "brushSize", "strength", "feather", "speed"}));
    // Speed is shown on a 1 to 5 scale while its stored value stays the normal position, 0.6 here.
    EXPECT_EQ(model->option("speed")->minValue(), 1);
    EXPECT_EQ(model->option("speed")->maxValue(), 5);
    model->option("animate")->setIsOn(false);
    model->option("stop")->setIsOn(true);
    model->option("brushSize")->setNormalValue(0.9f);
    model->option("strength")->setNormalValue(0.8f);
    model->option("feather")->setNormalValue(0.7f);
    model->option("speed")->setNormalValue(0.6f);
    animate->update(model);
    EXPECT_EQ(std::tuple(animate->animate(), animate->stop(), animate->brushSize(), animate->strength(),
                         animate->feather(), animate->speed()),
              std::tuple(false, true, 0.9f, 0.8f, 0.7f, 0.6f));
}

TEST_F(ModelLayerSettings, AdjustOptionsRoundTripAndUnknownBlendingStaysHarmless) {
    auto adjust = layer->adjustmentSettings();
    auto model = adjust->menuViewModel();
    // Hue is shown up to 360 and contrast from -100, each stored as a normal position such as
    // 0.125.
    EXPECT_EQ(keys(*model),
              (std::set<std::string>{"blending", "hue", "opacity", "contrast", "brightness", "saturation"}));
    EXPECT_EQ(model->option("hue")->maxValue(), 360);
    EXPECT_EQ(model->option("contrast")->minValue(), -100);
    // Index 7 lies within the eleven blending choices, so it is stored as is.
    model->option("blending")->setIndex(7);
    for (const char* key : {"hue", "opacity", "contrast", "brightness", "saturation"}) {
        model->option(key)->setNormalValue(0.125f);
    }
    adjust->update(model);
    EXPECT_EQ(adjust->blending(), 7);
    EXPECT_EQ(std::tuple(adjust->hue(), adjust->opacity(), adjust->contrast(), adjust->brightness(),
                         adjust->saturation()),
              std::tuple(0.125f, 0.125f, 0.125f, 0.125f, 0.125f));

    model->option("blending")->setIndex(100000); // beyond 16 bits: kept in range, and no blending mode
    adjust->update(model);
    // Whatever number is kept for 100000, it maps to no blending mode.
    EXPECT_EQ(blendingModeForIndex(adjust->blending()), std::nullopt);
}

TEST_F(ModelLayerSettings, UpdateWithoutAViewModelOrWithMissingKeysChangesNothingElse) {
    auto mix = layer->mixSettings();
    mix->setBrushSize(0.42f);
    auto context = container->viewContext();
    ASSERT_FALSE(context->save());
    // A null view model must leave every settings object untouched, so the context sees no changes
    // after the earlier save.
    mix->update(nullptr);
    layer->animateSettings()->update(nullptr);
    layer->adjustmentSettings()->update(nullptr);
    EXPECT_FALSE(context->hasChanges());

    // This model holds only opacity, at position 0.5.
    auto partial = std::make_shared<MenuViewModel>(
        MenuViewModel::Options{{"opacity", std::make_shared<MenuViewModel::Option>(0, 100, 0.5f)}});
    mix->update(partial);
    EXPECT_EQ(mix->opacity(), 0.5f);
    // Brush size is absent from the model, so its earlier 0.42 survives.
    EXPECT_EQ(mix->brushSize(), 0.42f);
}

TEST_F(ModelLayerSettings, CopiesAreEqualButSeparate) {
    auto source = layer;
    source->mixSettings()->setFeather(0.11f);
    source->mixSettings()->setFill(true);
    source->animateSettings()->setSpeed(0.22f);
    source->adjustmentSettings()->setBlending(4);
    source->adjustmentSettings()->setHue(0.33f);
    // copy writes the source's values into its argument, as the feather check at the end shows:
    // source keeps 0.11 after other changes.
    source->mixSettings()->copy(*other->mixSettings());
    source->animateSettings()->copy(*other->animateSettings());
    source->adjustmentSettings()->copy(*other->adjustmentSettings());

    auto same = [](const MenuViewModel& a, const MenuViewModel& b) {
        for (const auto& [key, option] : a.options) {
            auto o = b.option(key);
            if (!o || o->isOn() != option->isOn() || o->normalValue() != option->normalValue() ||
                o->index() != option->index()) {
                return false;
            }
        }
        // Comparing sizes as well catches keys that only b has.
        return a.options.size() == b.options.size();
    };
    EXPECT_TRUE(same(*source->mixSettings()->menuViewModel(), *other->mixSettings()->menuViewModel()));
    EXPECT_TRUE(
        same(*source->animateSettings()->menuViewModel(), *other->animateSettings()->menuViewModel()));
    EXPECT_TRUE(
        same(*source->adjustmentSettings()->menuViewModel(), *other->adjustmentSettings()->menuViewModel()));
    // These are different settings objects, so changing one leaves the other's feather at 0.11.
    EXPECT_NE(source->mixSettings(), other->mixSettings());
    other->mixSettings()->setFeather(0.99f);
    EXPECT_EQ(source->mixSettings()->feather(), 0.11f);
}

} // namespace
