/*
 * Exercises the per-layer menu opened from the selected top layer on the layers strip: its row
 * titles for locked and hidden states, the notification each row posts, closing on an outside tap,
 * and the memory warning before duplicating. openMenu selects the top-most layer, shows the strip
 * and taps its first cell. Each tap then settles before checks, and alert walks the presentation
 * chain to find any alert above the menu. Tests that open the menu again detach the strip first,
 * or reuse the open one after an alert.
 */
#include <gtest/gtest.h>

#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "LayersTestSupport.h"
#include "platform/ui/containers/AlertController.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

class LayerMenuTest : public LayersStripTest {
protected:
    // Opens the per-layer menu of the top-most layer, which is selected.
    std::shared_ptr<LayersExtendedMenuViewController> openMenu() {
        // The strip lists the top layer first, so cell 0 is this layer once it is selected.
        model_->selectedLayerID = ids_[2];
        auto strip = showStrip();
        tap(centreOf(cell(0)));
        return std::dynamic_pointer_cast<LayersExtendedMenuViewController>(
            editor_->presentedViewController());
    }
    static std::vector<std::string> titles(const LayersExtendedMenuViewController& menu) {
        std::vector<std::string> out;
        for (const auto& v : menu.stackView.lock()->arrangedSubviews())
            out.push_back(std::dynamic_pointer_cast<LayersExtendedOption>(v)->titleView()->text());
        return out;
    }
    std::shared_ptr<LayersExtendedOption> row(const LayersExtendedMenuViewController& menu,
                                              const std::string& title) {
        for (const auto& v : menu.stackView.lock()->arrangedSubviews()) {
            auto option = std::dynamic_pointer_cast<LayersExtendedOption>(v);
            if (option->titleView()->text() == title)
                return option;
        }
        // ADD_FAILURE rather than FAIL, because this helper returns a value; callers then tap a
        // null row's centre.
        ADD_FAILURE() << "no row " << title;
        return nullptr;
    }
    std::shared_ptr<AlertController> alert() {
        // Alerts may be presented by the menu rather than the editor, so the whole chain is
        // searched.
        for (auto vc = editor_->presentedViewController(); vc; vc = vc->presentedViewController())
            if (auto a = std::dynamic_pointer_cast<AlertController>(vc))
                return a;
        return nullptr;
    }
    void answer(const std::string& title) {
        auto a = alert();
        ASSERT_TRUE(a);
        for (const auto& action : a->actions())
            if (action->title() == title)
                a->performAction(action);
        settle();
    }
};

TEST_F(LayerMenuTest, LockedHiddenLayerOffersUnlockAndShowAndAToggleSwapsItsRow) {
    model_->layer(ids_[2])->isLocked = true;
    model_->layer(ids_[2])->isVisible = false;
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    // Locked and hidden states turn the third and fourth rows into Unlock and Show.
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Delete", "Duplicate", "Unlock", "Show"}));
    NotificationRecorder recorder;
    tap(centreOf(row(*menu, "Unlock")));
    ASSERT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayerLock});
    // Unlock posts menuLayerLock carrying false. The row title swaps to Lock even though the tap
    // also closed the menu.
    EXPECT_EQ(std::any_cast<bool>(recorder.entries[0].object), false);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Delete", "Duplicate", "Lock", "Show"}));
    EXPECT_EQ(editor_->presentedViewController(), nullptr);
}

TEST_F(LayerMenuTest, EachRowPostsItsRequest) {
    struct Case {
        std::string row;
        std::string name;
        std::optional<bool> object;
    };
    // Lock posts true and Hide posts false for menuLayerVisibility; Delete and Duplicate carry no
    // object to check.
    for (const Case& c : {Case{"Delete", UI::menuLayerDelete, std::nullopt},
                          Case{"Lock", UI::menuLayerLock, true}, Case{"Hide", UI::menuLayerVisibility, false},
                          Case{"Duplicate", UI::menuLayerDuplicate, std::nullopt}}) {
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        NotificationRecorder recorder;
        tap(centreOf(row(*menu, c.row)));
        ASSERT_EQ(recorder.names(), std::vector<std::string>{c.name}) << c.row;
        if (c.object) {
            EXPECT_EQ(std::any_cast<bool>(recorder.entries[0].object), *c.object);
        }
        EXPECT_EQ(editor_->presentedViewController(), nullptr) << c.row;
        // Detaching the strip lets the next case's openMenu show a fresh strip with a fresh menu.
        LayersMenuViewController::detach(editor_->layersMenu);
    }
}

TEST_F(LayerMenuTest, TapOutsideClosesTheMenuAndReportsNothing) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    NotificationRecorder recorder;
    tap({30, 120});
    EXPECT_EQ(editor_->presentedViewController(), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(LayerMenuTest, CancelledMemoryWarningStaysArmedAndOnlyIgnoreSilencesIt) {
    // 1600 shifted by 20 is 1600 MiB, which is printed below as "User memory:1600.0" beside the
    // safe figure 1700.0.
    usedBytes_ = std::uint64_t{1600} << 20;
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    NotificationRecorder recorder;
    ::testing::internal::CaptureStdout();
    tap(centreOf(row(*menu, "Duplicate")));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Available safe memory:1700.0\nUser memory:1600.0\n");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title, "Memory warning");
    EXPECT_EQ(alert()->message, "You can't add more layers due to memory limit");
    // Cancel leaves the menu presented, posts nothing, and keeps the warning armed for the next
    // Duplicate tap.
    answer("Cancel");
    EXPECT_FALSE(ignoreLayerMemoryWarning);
    EXPECT_EQ(editor_->presentedViewController(), menu);
    EXPECT_TRUE(recorder.entries.empty());

    tap(centreOf(row(*menu, "Duplicate")));
    ASSERT_TRUE(alert());
    // Ignore posts the duplicate request, sets the global flag and closes the menu.
    answer("Ignore");
    EXPECT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayerDuplicate});
    EXPECT_TRUE(ignoreLayerMemoryWarning);
    EXPECT_EQ(editor_->presentedViewController(), nullptr);

    menu = openMenu();
    ASSERT_TRUE(menu);
    tap(centreOf(row(*menu, "Duplicate")));
    EXPECT_EQ(alert(), nullptr);
    // With the flag set, the third Duplicate tap raises no alert and brings the count to two.
    EXPECT_EQ(recorder.count(UI::menuLayerDuplicate), 2);
}

} // namespace
} // namespace editor_testing
