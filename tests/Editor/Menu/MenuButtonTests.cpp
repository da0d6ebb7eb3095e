/*
 * Checks MenuButton's label and icon looks and its selected state, then lays out
 * MenuScrollViewController rows inside the test editor. RowMenu supplies a fixed number of label
 * descriptors and records the caption of each button tapped. The row tests use this to check
 * content width, insets, and whether a gesture reached onButtonTap or scrolled the row.
 */
#include <gtest/gtest.h>

#include "Editor/Menu/MenuButton.h"
#include "Editor/Menu/MenuButtonDescriptor.h"
#include "Editor/Menu/MenuScrollViewController.h"
#include "EditorPanelTestSupport.h"
#include "platform/ui/assets/ImageAssets.h"

namespace editor_testing {
namespace {

// The dark fill of an unselected button, which is also the text colour of a selected one.
const Color kDark = Color::white(0.13);

TEST(MenuButtonTest, LabelButtonsShowTheirNumberAndConfigureLeavesValueAlone) {
    auto button = MenuButton::loadFromNib();
    // With no number, the label shows empty text but stays fully visible, and the icon is hidden.
    button->configure(MenuButtonDescriptor::label("Hue", std::nullopt));
    EXPECT_EQ(button->labelView()->text(), "");
    EXPECT_EQ(button->labelView()->alpha(), 1);
    EXPECT_EQ(button->iconView()->alpha(), 0);
    // configure writes the number into the label but leaves value() at 0. setValue then rewrites
    // the label text, sign included, while the caption stays.
    button->configure(MenuButtonDescriptor::label("Hue", 42));
    EXPECT_EQ(button->labelView()->text(), "42");
    EXPECT_EQ(button->value(), 0);
    button->setValue(-50);
    EXPECT_EQ(button->labelView()->text(), "-50");
    EXPECT_EQ(button->bottomLabel()->text(), "Hue");
}

TEST(MenuButtonTest, IconButtonsHideTheNumberAndTintTheIconWhite) {
    auto button = MenuButton::loadFromNib();
    button->configure(
        MenuButtonDescriptor::icon("Clear", ImageAssets::named("icon-clear"), ContentMode::right));
    EXPECT_EQ(button->iconView()->alpha(), 1);
    EXPECT_EQ(button->labelView()->alpha(), 0);
    EXPECT_EQ(button->iconView()->contentMode(), ContentMode::right);
    EXPECT_EQ(button->iconView()->tintColor(), Color::white());
}

TEST(MenuButtonTest, SelectedLookIsInvertedAndPressingASelectedButtonKeepsIt) {
    auto button = MenuButton::loadFromNib();
    // Selection inverts the look: white fill and dark text. Turning highlight on and off does not
    // clear the selection. Once unselected, a highlight alone brings back the white fill.
    button->setSelected(true);
    EXPECT_EQ(button->iconContainer()->backgroundColor(), Color::white());
    EXPECT_EQ(button->labelView()->textColor(), kDark);
    button->setHighlighted(true);
    button->setHighlighted(false);
    EXPECT_EQ(button->iconContainer()->backgroundColor(), Color::white());
    button->setSelected(false);
    EXPECT_EQ(button->iconContainer()->backgroundColor(), kDark);
    button->setHighlighted(true);
    EXPECT_EQ(button->iconContainer()->backgroundColor(), Color::white());
}

// A row with a fixed list of label buttons.
class RowMenu : public MenuScrollViewController {
public:
    static std::shared_ptr<RowMenu> make(int count) {
        auto menu = std::shared_ptr<RowMenu>(new RowMenu());
        menu->count = count;
        return menu;
    }
    std::vector<MenuButtonDescriptor> buttons() const override {
        std::vector<MenuButtonDescriptor> list;
        for (int i = 0; i < count; ++i)
            list.push_back(MenuButtonDescriptor::label("B" + std::to_string(i), i));
        return list;
    }
    void onButtonTap(MenuButton& sender) override { tapped.push_back(sender.bottomLabel()->text()); }
    int count = 0;
    std::vector<std::string> tapped;
};

class MenuRowTest : public EditorPanelTest {
protected:
    std::shared_ptr<RowMenu> embed(int count) {
        auto menu = RowMenu::make(count);
        editor_->addChild(menu);
        // A row 80 points high across the full 375-point window width, placed at y = 400.
        menu->view()->setFrame({0, 400, 375, 80});
        editor_->view()->addSubview(menu->view());
        window_->layoutIfNeeded();
        return menu;
    }
};

TEST_F(MenuRowTest, OneButtonRowIsExactlyOneButtonWideAndCentred) {
    auto menu = embed(1);
    EXPECT_DOUBLE_EQ(menu->contentView->frame().width(), MenuButton::kWidth);
    // One button is narrower than 375, so equal insets of (375 − kWidth) / 2 centre it.
    EXPECT_DOUBLE_EQ(menu->scrollView->contentInset().left, (375 - MenuButton::kWidth) / 2);
    EXPECT_DOUBLE_EQ(menu->scrollView->contentInset().right, (375 - MenuButton::kWidth) / 2);
}

TEST_F(MenuRowTest, WideRowSpacesButtonsTwelveApartWithoutInsets) {
    auto menu = embed(8);
    // n buttons take n widths plus n − 1 gaps, and the gap measures 12. Eight buttons are wider
    // than the window, so the row gets no insets.
    double width = 8 * MenuButton::kWidth + 7 * MenuScrollViewController::kButtonGap;
    EXPECT_DOUBLE_EQ(menu->contentView->frame().width(), width);
    EXPECT_DOUBLE_EQ(menu->menuButtons[1]->frame().minX() - menu->menuButtons[0]->frame().maxX(), 12);
    EXPECT_EQ(menu->scrollView->contentInset(), EdgeInsets{});
}

TEST_F(MenuRowTest, TapReachesOnButtonTapAndADragStartingOnAButtonScrollsInstead) {
    auto menu = embed(8);
    tap(centreOf(menu->menuButtons[2]));
    EXPECT_EQ(menu->tapped, (std::vector<std::string>{"B2"}));
    Point start = centreOf(menu->menuButtons[3]);
    // A 150-point drag to the left that starts on button 3 scrolls the row. It is not taken as a
    // tap, so the tapped list keeps one entry.
    drag(start, {start.x - 150, start.y}, 10);
    EXPECT_EQ(menu->tapped.size(), 1u);
    EXPECT_GT(menu->scrollView->contentOffset().x, 0);
}

} // namespace
} // namespace editor_testing
