/*
 * Checks that named icons load from the app's resource directory, which SetUp points to and
 * TearDown resets to nullopt. A repeated lookup of a name must return the same pointer, each icon
 * must have a positive width, and some icons are template images while others are not. Unknown
 * names, path-like names and the empty name give nullptr. withRenderingMode returns a different
 * image whose template flag follows the mode asked for.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/Image.h"
#include "platform/ui/assets/ImageAssets.h"

namespace quorbel::ui {
namespace {

class ImageAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    }
    void TearDown() override { ImageAssets::setResourcesDirectoryForTesting(std::nullopt); }
};

TEST_F(ImageAssetsTest, EveryIconTheAppNamesLoadsOnceWithItsRenderingMode) {
    for (const char* name :
         {"checkered background", "icon-add-layer",  "icon-animate",          "icon-animation-stop",
          "icon-apple",           "icon-blank",      "icon-blending",         "icon-clear",
          "icon-delete",          "icon-duplicate",  "icon-export-livephoto", "icon-export-video",
          "icon-facebook",        "icon-iOS-photos", "icon-instagram",        "icon-layer-lock",
          "icon-layer-off",       "icon-layer-on",   "icon-layer-unlock",     "icon-layers-close",
          "icon-layers-open",     "icon-mask-erase", "icon-mask-fill",        "icon-pixabay",
          "icon-snapchat",        "icon-twitter",    "icon-unsplash"}) {
        auto image = ImageAssets::named(name);
        ASSERT_TRUE(image) << name;
        // Getting the same pointer back shows the image is loaded once and then reused.
        EXPECT_EQ(ImageAssets::named(name), image) << name;
        EXPECT_GT(image->width(), 0) << name;
    }
    EXPECT_TRUE(ImageAssets::isTemplate(ImageAssets::named("icon-animate")));
    EXPECT_FALSE(ImageAssets::isTemplate(ImageAssets::named("checkered background")));
    EXPECT_FALSE(ImageAssets::isTemplate(ImageAssets::named("icon-unsplash")));
}

TEST_F(ImageAssetsTest, UnknownNamesAndPathsGiveNothingAndRenderingModeMakesANewImage) {
    EXPECT_EQ(ImageAssets::named("no such icon"), nullptr);
    // A relative path that leads to a real icon is still refused: only bare names are looked up.
    EXPECT_EQ(ImageAssets::named("../resources/icon-animate"), nullptr);
    EXPECT_EQ(ImageAssets::named(""), nullptr);
    auto original = ImageAssets::named("icon-unsplash");
    auto tinted = ImageAssets::withRenderingMode(original, ImageRenderingMode::alwaysTemplate);
    // Changing the rendering mode makes a new image object rather than handing back the original.
    EXPECT_NE(tinted, original);
    EXPECT_TRUE(ImageAssets::isTemplate(tinted));
    // Switching the template copy back to alwaysOriginal clears the template flag again.
    EXPECT_FALSE(
        ImageAssets::isTemplate(ImageAssets::withRenderingMode(tinted, ImageRenderingMode::alwaysOriginal)));
}

} // namespace
} // namespace quorbel::ui
