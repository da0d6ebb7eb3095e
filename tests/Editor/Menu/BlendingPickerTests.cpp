/*
 * Drives the blending picker through the real menu bar. Each test opens the adjustment menu with a
 * model whose blending option holds a given index, taps the Blending button, and finds the picker
 * among the editor's child controllers. Assertions then check which rows show their underlabel at
 * full alpha, the index written back into the model, the panel's frame in window coordinates, and
 * the notifications recorded during taps and drags. The fixture keeps the model in a field, so
 * index() can read what the picker stored after a gesture.
 */
#include <gtest/gtest.h>

#include "Editor/Menu/BlendingViewController.h"
#include "EditorPanelTestSupport.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

class BlendingPickerTest : public ToolMenuTest {
protected:
    // Returns null when no BlendingViewController child appears, after a non-fatal EXPECT failure.
    // Every caller therefore ASSERTs on the result before using it.
    std::shared_ptr<BlendingViewController> open(int index) {
        model_ = adjustModel(index);
        show(MenuBar::Menu::adjustment, model_);
        tap(centreOf(button("Blending")));
        auto picker = openPanel<BlendingViewController>();
        EXPECT_TRUE(picker);
        return picker;
    }
    // The rows showing the selected look, top to bottom.
    static std::vector<std::string> marked(const BlendingViewController& picker) {
        std::vector<std::string> names;
        // A row counts as marked only when its underlabel alpha is exactly 1. Rows at any other
        // alpha are skipped, so the result can be empty.
        for (const auto& row : picker.buttons)
            if (row->underlabelView()->alpha() == 1)
                names.push_back(row->labelView()->text());
        return names;
    }
    // Reads the index held by the shared model's blending option, which is where the picker writes
    // its choice.
    int index() const { return model_->option("blending")->index(); }
    std::shared_ptr<MenuViewModel> model_;
};

TEST_F(BlendingPickerTest, OpeningMarksTheStoredModeAndNoRowForModesItDoesNotList) {
    struct Case {
        int index;
        std::vector<std::string> marked;
    };
    // Index 0 is None, 8 is Darken and 1 is Soft Light, as the name table in MenuRulesTests shows.
    // Indices 9 and 10 have names but no row, so nothing is marked, yet initalIndex still holds
    // the stored value.
    for (const Case& c :
         {Case{0, {"None"}}, Case{8, {"Darken"}}, Case{1, {"Soft Light"}}, Case{9, {}}, Case{10, {}}}) {
        auto picker = open(c.index);
        ASSERT_TRUE(picker);
        EXPECT_EQ(marked(*picker), c.marked) << c.index;
        EXPECT_EQ(picker->initalIndex, c.index);
        // Closing each picker before the next case keeps a single BlendingViewController among the
        // editor's children. This matters because openPanel returns the first match.
        picker->finish();
    }
}

TEST_F(BlendingPickerTest, RowsReadDarkenDownToSoftLightThenNone) {
    auto picker = open(0);
    ASSERT_TRUE(picker);
    std::vector<std::string> names;
    for (const auto& row : picker->buttons)
        names.push_back(row->labelView()->text());
    // Rows run from the highest stored index (8, Darken) down to 1, with None (0) last. So
    // buttons.back() is None, and buttonsReversed starts from it.
    EXPECT_EQ(names, (std::vector<std::string>{"Darken", "Multiply", "Color Burn", "Linear Burn", "Lighten",
                                               "Screen", "Overlay", "Soft Light", "None"}));
    // The top row has no row above it, so its top separator is hidden.
    EXPECT_TRUE(picker->buttons.front()->topLine()->isHidden());
    EXPECT_EQ(picker->buttonsReversed.front(), picker->buttons.back());
}

TEST_F(BlendingPickerTest, BesideTheWindowsEdgeThePanelMovesInJustEnoughToShowWholeNames) {
    auto picker = open(0);
    ASSERT_TRUE(picker);
    auto blending = button("Blending");
    Rect buttonFrame = blending->convert(blending->bounds(), nullptr);
    // Precondition: the button's centre lies left of half a panel width. A panel centred on it
    // would start at negative x, so the test expects the panel pushed to x = 0 at its full width.
    ASSERT_LT(buttonFrame.midX(), BlendingViewController::kPanelWidth / 2)
        << "centred, the panel would stick out";
    auto panel = picker->sliderView.lock();
    Rect frame = panel->convert(panel->bounds(), nullptr);
    EXPECT_NEAR(frame.minX(), 0, 0.01);
    EXPECT_NEAR(frame.width(), BlendingViewController::kPanelWidth, 0.01);
    auto icon = blending->iconView();
    // Only the horizontal position is adjusted. The panel's bottom still lines up with the button
    // icon's bottom.
    EXPECT_NEAR(frame.maxY(), icon->convert(icon->bounds(), nullptr).maxY(), 0.01)
        << "still rising from the button";
    for (const auto& row : picker->buttons) {
        auto label = row->labelView();
        EXPECT_GE(label->convert(label->bounds(), nullptr).minX(), 0) << label->text();
    }
}

TEST_F(BlendingPickerTest, DragPastTheTopKeepsDarkenPostsEveryStepAndCommitsOnceOnRelease) {
    auto picker = open(0);
    ASSERT_TRUE(picker);
    NotificationRecorder recorder;
    Point none = centreOf(picker->buttons.back());
    // Starts on the None row and drags 500 points up and 30 right in 12 steps, well past the top
    // row. The selection stops at Darken, index 8.
    drag(none, {none.x + 30, none.y - 500}, 12);
    EXPECT_EQ(index(), 8);
    EXPECT_EQ(marked(*picker), std::vector<std::string>{"Darken"});
    // At least 10 change posts for 12 steps, which leaves room for steps that stay on the same
    // row. The single commit is the last post, made on release, and the picker then leaves the
    // editor.
    EXPECT_GE(recorder.count(UI::adjustmentValueChange), 10);
    ASSERT_EQ(recorder.count(UI::adjustmentValueCommit), 1);
    EXPECT_EQ(recorder.names().back(), UI::adjustmentValueCommit);
    EXPECT_EQ(picker->parent(), nullptr);
}

TEST_F(BlendingPickerTest, DragBelowNoneKeepsNoneAndEndingWhereItOpenedCommitsNothing) {
    auto picker = open(0);
    ASSERT_TRUE(picker);
    NotificationRecorder recorder;
    // Starts on row 5 (Screen, index 3) and drags 400 points below the panel. The gesture ends on
    // None, index 0, which is the value the picker opened with. The steps in between still post
    // changes, but no commit is made.
    Point screen = centreOf(picker->buttons[5]);
    drag(screen, {screen.x, screen.y + 400}, 10);
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(marked(*picker), std::vector<std::string>{"None"});
    EXPECT_GT(recorder.count(UI::adjustmentValueChange), 0);
    EXPECT_EQ(recorder.count(UI::adjustmentValueCommit), 0);
}

TEST_F(BlendingPickerTest, TapsMarkTheRowExactlyUnderThemAndCommitOnlyAChange) {
    struct Case {
        int opened;
        int row; // in `buttons`; -1 taps the panel's lower end, below every row
        int changes;
        int commits;
        int index;
    };
    // All cases open at 3, which is row 5. Tapping row 5 posts a change but no commit, because the
    // value is unchanged. Tapping row 0 moves to Darken (8) with one change and one commit.
    // Tapping 20 points above the panel's bottom, below every row, posts nothing and keeps 3.
    // Every tap closes the picker.
    for (const Case& c : {Case{3, 5, 1, 0, 3}, Case{3, 0, 1, 1, 8}, Case{3, -1, 0, 0, 3}}) {
        auto picker = open(c.opened);
        ASSERT_TRUE(picker);
        NotificationRecorder recorder;
        Point at;
        if (c.row >= 0) {
            at = centreOf(picker->buttons[static_cast<std::size_t>(c.row)]);
        } else {
            auto panel = picker->sliderView.lock();
            at = inWindow(panel, {panel->bounds().width() / 2, panel->bounds().height() - 20});
        }
        tap(at);
        EXPECT_EQ(recorder.count(UI::adjustmentValueChange), c.changes) << c.row;
        EXPECT_EQ(recorder.count(UI::adjustmentValueCommit), c.commits) << c.row;
        EXPECT_EQ(index(), c.index) << c.row;
        EXPECT_EQ(picker->parent(), nullptr);
    }
}

TEST_F(BlendingPickerTest, CoverTapClosesWithoutAPost) {
    auto picker = open(2);
    ASSERT_TRUE(picker);
    NotificationRecorder recorder;
    // This point is away from the panel, so the tap lands on the cover. Closing this way records
    // no notification at all.
    tap({20, 100});
    EXPECT_EQ(picker->parent(), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

} // namespace
} // namespace editor_testing
