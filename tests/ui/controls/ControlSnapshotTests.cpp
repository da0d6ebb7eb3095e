#include <gtest/gtest.h>

#include <filesystem>

#include "../GpuUiTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/controls/TextField.h"

namespace quorbel::ui {
namespace {

class ControlSnapshotTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    }
    void TearDown() override {
        ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
        GpuUiTest::TearDown();
    }
};

TEST_F(ControlSnapshotTest, ControlsDrawTheirStatesAndTemplateIconsInTheTint) {
    auto root = std::make_shared<View>(window_->bounds());
    root->setBackgroundColor(Color::white(0.13));
    window_->addSubview(root);

    auto icon = Button::make();
    icon->setFrame({10, 10, 60, 60});
    icon->setImage(ImageAssets::named("icon-animate"));
    icon->setTintColor(Color::rgba(1, 0.8, 0));
    root->addSubview(icon);
    auto titled = Button::make(ButtonType::system);
    titled->setFrame({80, 20, 110, 40});
    titled->setTitle("Next");
    titled->setBackgroundColor(Color::white());
    titled->setCornerRadius(8);
    root->addSubview(titled);
    auto slider = std::make_shared<Slider>(Rect{10, 80, 180, 31});
    slider->setValue(0.7f);
    root->addSubview(slider);
    auto toggle = std::make_shared<Switch>(Rect{10, 120, 0, 0});
    toggle->setOn(true);
    root->addSubview(toggle);
    auto pages = std::make_shared<PageControl>(Rect{70, 122, 120, 26});
    pages->setNumberOfPages(4);
    pages->setCurrentPage(1);
    root->addSubview(pages);
    auto field = std::make_shared<TextField>(Rect{10, 165, 180, 34});
    field->setBorderStyle(TextBorderStyle::roundedRect);
    field->setPlaceholder("Search on Pixabay");
    root->addSubview(field);
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::large);
    spinner->setCenter({100, 240});
    spinner->color = Color::white();
    spinner->startAnimating();
    root->addSubview(spinner);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    testing::savePNG(*snapshot, "controls.png");

    // The play triangle of the template icon is drawn in the tint; the switch track is green when on.
    graphics::Rgba8 triangle = snapshot->pixel(41, 40);
    EXPECT_GT(triangle.r, 230);
    EXPECT_GT(triangle.g, 180);
    EXPECT_LT(triangle.b, 40);
    graphics::Rgba8 track = snapshot->pixel(16, 135);
    EXPECT_GT(track.g, track.r + 60);
    EXPECT_EQ(device_->validationMessageCount(), 0u);
}

} // namespace
} // namespace quorbel::ui
