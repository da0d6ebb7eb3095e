#include "UiTestSupport.h"

#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewLabelButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace quorbel::ui::testing {
namespace {

const Color kGrey = Color::rgba(0.94, 0.94, 0.94, 1);

class ExportButtonsTest : public UiTest {};

// One table over allowed × selected × pressed: the look a tab ends in and whether it moved there at once.
TEST_F(ExportButtonsTest, LooksFollowSelectionAndPressOnlyWhileAllowed) {
    struct Case {
        bool allowed, select, press;
        bool black;    // active look at the end
        bool animates; // the change runs over 0.2 s
    };
    const Case cases[] = {
        {true, true, false, true, false},   // selecting: black at once
        {true, false, true, true, true},    // pressing an unselected tab: black over 0.2 s
        {true, true, true, true, false},    // pressing the selected tab: stays black
        {false, true, false, false, false}, // not allowed: colours frozen (nib grey)
        {false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.allowed << c.select << c.press);
        auto tab = ExportViewButton::loadFromNib();
        tab->isAllowed = c.allowed;
        window_->addSubview(tab);
        if (c.select)
            tab->setSelected(true);
        if (c.press)
            tab->setHighlighted(true);
        EXPECT_EQ(tab->isSelected(), c.select);
        const Color expected = c.black ? Color::black() : kGrey;
        EXPECT_EQ(tab->backgroundColor(), expected);
        EXPECT_EQ(tab->labelView.lock()->textColor(), c.black ? Color::white() : Color::black());
        EXPECT_EQ(tab->iconView.lock()->tintColor(), c.black ? Color::white() : Color::black());
        EXPECT_EQ(tab->presentationBackgroundColor() != expected, c.animates);
        advance(0.2);
        EXPECT_EQ(tab->presentationBackgroundColor(), expected);
        tab->removeFromSuperview();
    }
}

TEST_F(ExportButtonsTest, ReleasingAPressedChipTurnsItGreyAgainAndDeselectingToo) {
    auto chip = ExportViewLabelButton::loadFromNib();
    window_->addSubview(chip);
    chip->setHighlighted(true);
    advance(0.2);
    EXPECT_EQ(chip->backgroundColor(), Color::black());
    chip->setHighlighted(false);
    advance(0.1);
    EXPECT_NE(chip->presentationBackgroundColor(), kGrey);
    advance(0.1);
    EXPECT_EQ(chip->presentationBackgroundColor(), kGrey);
    chip->setSelected(true);
    chip->setSelected(false);
    EXPECT_EQ(chip->backgroundColor(), kGrey);
    EXPECT_EQ(chip->labelView.lock()->textColor(), Color::black());
}

} // namespace
} // namespace quorbel::ui::testing
