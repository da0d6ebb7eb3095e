/*
 * Tests the animate, mix and adjustment tool menus that the ToolMenuTest fixture's show() puts on
 * screen, checking captions, numbers, icons and what taps post. The numbers and captions helpers
 * read the text off a menu's buttons, so each test compares a whole row at once. With a null model
 * the tests check the starting rows and that taps do nothing. With adjustModel, animateModel or
 * mixModel they check updateButtons, mode selection, the notifications a NotificationRecorder
 * collects, and the slider panel a value button opens. The last test changes a localized string
 * around show() to make two captions collide while the menu is built.
 */
#include <gtest/gtest.h>

#include "Editor/Menu/AdjustMenuViewController.h"
#include "Editor/Menu/AnimateMenuViewController.h"
#include "Editor/Menu/MixMenuViewController.h"
#include "Editor/Menu/SliderViewController.h"
#include "EditorPanelTestSupport.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/assets/ImageAssets.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;
using Menu = MenuBar::Menu;

// Only label-type buttons count, in button order, so icon rows are skipped: a menu of two icons
// and four labelled rows gives four strings.
std::vector<std::string> numbers(const MenuScrollViewController& menu) {
    std::vector<std::string> out;
    for (const auto& b : menu.menuButtons)
        if (b->type() == MenuButton::ButtonType::label)
            out.push_back(b->labelView()->text());
    return out;
}

// Every button's bottom label is taken, icon rows included, so the result is as long as the menu's
// button list.
std::vector<std::string> captions(const MenuScrollViewController& menu) {
    std::vector<std::string> out;
    for (const auto& b : menu.menuButtons)
        out.push_back(b->bottomLabel()->text());
    return out;
}

TEST_F(ToolMenuTest, RowsStartWithTheirCaptionsAndNumbersBeforeAModelArrives) {
    struct Case {
        Menu menu;
        std::vector<std::string> captions;
        std::vector<std::string> numbers;
    };
    // Each case lists every caption but only the labelled rows' numbers, so animate's six captions
    // and four numbers mean two icon rows (Animate and Stop, as the next test shows); mix has
    // three icons and adjustment one.
    const Case cases[] = {
        {Menu::animate,
         {"Animate", "Stop", "Brush size", "Strength", "Feather", "Speed"},
         {"100", "100", "100", "100"}},
        {Menu::mix, {"Erase", "Fill", "Brush size", "Opacity", "Feather", "Clear"}, {"100", "100", "100"}},
        {Menu::adjustment,
         {"Blending", "Hue", "Opacity", "Contrast", "Brightness", "Saturation"},
         {"0", "100", "100", "100", "100"}},
    };
    for (const auto& c : cases) {
        auto menu = show(c.menu, nullptr);
        EXPECT_EQ(captions(*menu), c.captions);
        EXPECT_EQ(numbers(*menu), c.numbers);
    }
}

TEST_F(ToolMenuTest, IconRowsShowTheirOwnPicturesPlacedAsDrawn) {
    struct Case {
        Menu menu;
        const char* caption;
        const char* icon;
        ContentMode placement;
    };
    const Case cases[] = {
        {Menu::animate, "Animate", "icon-animate", ContentMode::left},
        {Menu::animate, "Stop", "icon-animation-stop", ContentMode::right},
        {Menu::mix, "Erase", "icon-mask-erase", ContentMode::center},
        {Menu::mix, "Fill", "icon-mask-fill", ContentMode::right},
        {Menu::mix, "Clear", "icon-clear", ContentMode::center},
    };
    for (const auto& c : cases) {
        // The caption names the failing case in any message from this iteration.
        SCOPED_TRACE(c.caption);
        show(c.menu, nullptr);
        auto b = button(c.caption);
        ASSERT_TRUE(b);
        const auto picture = ImageAssets::named(c.icon);
        // Stopping here keeps a missing asset from being compared as a null image against the
        // button's picture.
        ASSERT_TRUE(picture) << "missing asset " << c.icon;
        EXPECT_EQ(b->type(), MenuButton::ButtonType::icon);
        EXPECT_EQ(b->iconView()->image(), picture);
        EXPECT_EQ(b->iconView()->contentMode(), c.placement);
    }
}

TEST_F(ToolMenuTest, UpdateButtonsShowsModesValuesAndTheBlendingName) {
    // The model's values are shown as the menu formats them; the Blending label gets the mode's
    // name but has alpha 0, so the name is set without being visible.
    auto menu = show(Menu::adjustment, adjustModel(9, 0.5f));
    EXPECT_EQ(numbers(*menu), (std::vector<std::string>{"180", "100", "-50", "0", "0"}));
    EXPECT_EQ(button("Blending")->labelView()->text(), "Color Dodge");
    EXPECT_EQ(button("Blending")->labelView()->alpha(), 0);
    // A mode with no name in the menu's table leaves the Blending label empty rather than keeping
    // the previous name.
    menu->updateButtons(adjustModel(42));
    EXPECT_EQ(button("Blending")->labelView()->text(), "");

    show(Menu::animate, animateModel());
    EXPECT_TRUE(button("Animate")->isSelected());
    EXPECT_FALSE(button("Stop")->isSelected());
    EXPECT_EQ(button("Speed")->labelView()->text(), "3");
}

TEST_F(ToolMenuTest, ModeTapsKeepOneModeOnAndRepostWhenRepeated) {
    auto model = mixModel();
    show(Menu::mix, model);
    // The recorder is made after show(), so it holds only what the taps post.
    NotificationRecorder recorder;
    tap(centreOf(button("Fill")));
    // Tapping a mode that is already on keeps it on and still posts, which is why two
    // mixValueChange entries are expected.
    tap(centreOf(button("Fill")));
    EXPECT_TRUE(model->option("fill")->isOn());
    EXPECT_FALSE(model->option("erase")->isOn());
    EXPECT_TRUE(button("Fill")->isSelected());
    EXPECT_FALSE(button("Erase")->isSelected());
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{UI::mixValueChange, UI::mixValueChange}));
    // A mode tap posts the model itself as the notification's object.
    EXPECT_EQ(std::any_cast<std::shared_ptr<MenuViewModel>>(recorder.entries[0].object), model);

    auto animate = animateModel();
    show(Menu::animate, animate);
    // Cleared so the mix taps above do not count toward the animate expectation.
    recorder.clear();
    tap(centreOf(button("Stop")));
    EXPECT_TRUE(animate->option("stop")->isOn());
    EXPECT_FALSE(animate->option("animate")->isOn());
    EXPECT_EQ(recorder.names(), std::vector<std::string>{UI::animateValueChange});
}

TEST_F(ToolMenuTest, ClearPostsWithoutAnObjectEveryTime) {
    show(Menu::mix, mixModel());
    NotificationRecorder recorder;
    tap(centreOf(button("Clear")));
    tap(centreOf(button("Clear")));
    ASSERT_EQ(recorder.names(), (std::vector<std::string>{UI::mixClear, UI::mixClear}));
    // Clear posts with an empty std::any, unlike mode taps which carry the model.
    EXPECT_FALSE(recorder.entries[0].object.has_value());
}

TEST_F(ToolMenuTest, WithoutAModelTapsDoNothing) {
    for (Menu kind : {Menu::animate, Menu::mix, Menu::adjustment}) {
        auto menu = show(kind, nullptr);
        NotificationRecorder recorder;
        // Every button is tapped, icon and labelled rows alike; none may post, open a slider or
        // show a brush preview.
        for (const auto& b : menu->menuButtons)
            tap(centreOf(b));
        EXPECT_TRUE(recorder.entries.empty());
        EXPECT_EQ(openPanel<SliderViewController>(), nullptr);
        EXPECT_EQ(editor_->menu->brushPreview, nullptr);
    }
}

TEST_F(ToolMenuTest, SpeedSliderOpenedAndClosedPostsNothing) {
    show(Menu::animate, animateModel());
    NotificationRecorder recorder;
    tap(centreOf(button("Speed")));
    ASSERT_TRUE(openPanel<SliderViewController>());
    // A tap at (20, 100) closes the slider without posting, so opening and closing alone change
    // nothing.
    tap({20, 100});
    EXPECT_EQ(openPanel<SliderViewController>(), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(ToolMenuTest, TranslatedCaptionsThatCollideAllActAsTheFirstItem) {
    // While the menu is built, "Strength" translates to "Brush size", so two buttons carry the
    // same caption; the translation is put back once show() has run.
    quorbel::foundation::addLocalizedStrings({{"Strength", "Brush size"}});
    auto model = animateModel(0.5f);
    model->option("strength")->setNormalValue(0.1f);
    show(Menu::animate, model);
    quorbel::foundation::addLocalizedStrings({{"Strength", "Strength"}});
    // The first button with the caption shows both values, the last one written winning; the second keeps
    // its start.
    auto& buttons = editor_->menu->currentMenu->menuButtons;
    EXPECT_EQ(buttons[2]->labelView()->text(), "10");
    EXPECT_EQ(buttons[3]->labelView()->text(), "100");
    // The second "Brush size" button is tapped, yet the slider drives brushSize and the brush
    // preview appears, because lookup by caption finds the first item.
    tap(centreOf(buttons[3]));
    auto slider = openPanel<SliderViewController>();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->model.lock(), model->option("brushSize"));
    EXPECT_TRUE(editor_->menu->brushPreview);
}

} // namespace
} // namespace editor_testing
