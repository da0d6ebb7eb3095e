#include <gtest/gtest.h>

#include <filesystem>

#include "../GpuUiTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/Font.h"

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

// Within a field's frame: the columns of dark ink of its text and of its tinted caret.
struct FieldInk {
    int inkLeft = -1, inkRight = -1, caretLeft = -1, caretRight = -1;
};

FieldInk fieldInk(const graphics::Image& snapshot, Rect frame) {
    FieldInk found;
    auto widen = [](int& left, int& right, int x) {
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
    };
    for (int y = static_cast<int>(frame.minY()) + 2; y < frame.maxY() - 2; ++y)
        for (int x = static_cast<int>(frame.minX()); x < frame.maxX(); ++x) {
            graphics::Rgba8 p = snapshot.pixel(x, y);
            if (p.r < 128 && p.g < 128 && p.b < 128)
                widen(found.inkLeft, found.inkRight, x);
            if (p.b > 200 && p.r < 100)
                widen(found.caretLeft, found.caretRight, x);
        }
    return found;
}

// Labels in several scripts and two fields being edited, saved for a person to look at: Hebrew and Arabic
// read right to left (Arabic letters joined) and, aligned naturally, stand at the right. The caret sits
// just after the last character: right of Latin and CJK text (the last an ideograph the interface font
// lacks, where the measured text ends), left of right-to-left text.
TEST_F(ControlSnapshotTest, TextInEachScriptIsDrawnAndTheCaretFollowsTheLastCharacter) {
    auto root = std::make_shared<View>(window_->bounds());
    root->setBackgroundColor(Color::white());
    window_->addSubview(root);
    double top = 100;
    for (const char* text : {"Latin text", "日本語のテキスト", "Abc 日本語 def", "עברית", "العربية",
                             "abc עברית def", "123 עברית"}) {
        auto label = std::make_shared<Label>(Rect{10, top, 180, 26});
        label->setText(text);
        root->addSubview(label);
        top += 28;
    }
    const Rect latinFrame{10, 10, 180, 34}, hebrewFrame{10, 54, 180, 34};
    auto latin = std::make_shared<TextField>(latinFrame);
    auto hebrew = std::make_shared<TextField>(hebrewFrame);
    for (const auto& field : {latin, hebrew}) {
        field->setBorderStyle(TextBorderStyle::roundedRect);
        root->addSubview(field);
    }
    ASSERT_TRUE(latin->becomeFirstResponder());
    latin->insertText("Abc日本語");
    auto latinSnapshot = window_->snapshot();
    ASSERT_TRUE(hebrew->becomeFirstResponder());
    hebrew->insertText("עברית");
    auto snapshot = window_->snapshot();
    TextInput::shared().setFirstResponder(nullptr);
    ASSERT_TRUE(latinSnapshot && snapshot);
    testing::savePNG(*snapshot, "text_scripts.png");

    const double inset = 7; // the field's
    // Ideographs are full-width: each advances one em.
    FieldInk l = fieldInk(*latinSnapshot, latinFrame);
    const double latinWidth = TextLayout("Abc", latin->font(), {}).lines().at(0).rect.size.width;
    const double width = latinWidth + 3 * latin->font()->pointSize();
    // The caret is drawn over its place, reaching half a point into the next character's side.
    EXPECT_NEAR(l.caretLeft, latinFrame.minX() + inset + width - 1.5, 1);
    EXPECT_LT(l.inkRight, l.caretLeft);
    EXPECT_GE(l.inkRight, l.caretLeft - 4);
    // Right-aligned Hebrew: its last letter, Tav, is its leftmost and the caret stands left of it.
    FieldInk h = fieldInk(*snapshot, hebrewFrame);
    const double hebrewWidth = TextLayout("עברית", hebrew->font(), {}).lines().at(0).rect.size.width;
    const double textLeft = hebrewFrame.maxX() - inset - hebrewWidth;
    EXPECT_NEAR(h.inkRight, hebrewFrame.maxX() - inset, 3);
    EXPECT_NEAR(h.caretRight, textLeft + 1, 1);
    EXPECT_GT(h.inkLeft, h.caretRight);
    EXPECT_LE(h.inkLeft, h.caretRight + 4);
}

} // namespace
} // namespace quorbel::ui
