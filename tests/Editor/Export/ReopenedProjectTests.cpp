// A stored project reopened in the real editor: what its top layer's visibility leaves editable, judged by
// what the menu bar shows and by what a stroke on the canvas does to the project.
#include "GpuUiTestSupport.h"
#include "PhoneWindow.h"
#include "StoredProjectSession.h"

#include "Editor/Layers/LayersMenuViewController.h"
#include "Model/ManagedObjects.h"
#include "platform/ui/Label.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/controls/Button.h"

#include "../../foundation/TemporaryHome.h"


namespace quorbel::ui::testing {
namespace {

class ReopenedProject : public GpuUiTest {
protected:
    void TearDown() override {
        if (!IsSkipped()) {
            advance(1.0);
            session_ = {};
            window_->setRootViewController(nullptr);
            drain();
        }
        GpuUiTest::TearDown();
    }

    // Two photo layers, the upper one hidden or not, saved; then opened afresh as the shell reopens it.
    void reopen(bool topHidden) {
        window_ = makePhoneWindow(1);
        auto [container, created, top] = twoPhotoProject();
        ASSERT_TRUE(top);
        top->setVisible(!topHidden);
        ASSERT_TRUE(created->save());
        session_ = openInEditor(*window_, std::make_shared<ProjectModel>(container, created->projectMO), 2);
        advance(0.2);
    }
    EditorViewController& editor() { return *session_.editor; }
    ProjectController& controller() { return *session_.controller; }

    bool placeholderShown() {
        auto& menu = *editor().menu;
        const bool label = !menu.empyLabelView.lock()->isHidden();
        EXPECT_EQ(menu.menuSegmentContainer.lock()->isHidden(), label);
        EXPECT_EQ(menu.bottomContainer.lock()->isHidden(), label);
        return label;
    }
    bool toolAttached() {
        auto& host = *editor().canvas;
        EXPECT_EQ(host.editController != nullptr,
                  !std::holds_alternative<std::monostate>(host.gestureTarget));
        return host.editController != nullptr;
    }

    void tap(const std::shared_ptr<View>& view) {
        const auto at = view->convert(view->bounds().center(), nullptr);
        touch(1, TouchPhase::began, at);
        touch(1, TouchPhase::ended, at);
        advance(0.3);
    }
    // One finger across the middle of the canvas, then time for the stroke to be handed over.
    void stroke() {
        auto canvas = editor().canvas->view();
        const auto b = canvas->bounds();
        const Point from = canvas->convert(Point{b.size.width * 0.3, b.size.height * 0.4}, nullptr);
        const Point to = canvas->convert(Point{b.size.width * 0.7, b.size.height * 0.6}, nullptr);
        touch(1, TouchPhase::began, from);
        for (int step = 1; step <= 12; ++step) {
            advance(1.0 / 60);
            touch(1, TouchPhase::moved, from + (to - from) * (step / 12.0));
        }
        touch(1, TouchPhase::ended, to);
        advance(0.5);
    }
    double undoAlpha() { return editor().undoButton.lock()->alpha(); }

    foundation::testing::TemporaryHome home_;
    StoredProjectSession session_;
};

TEST_F(ReopenedProject, AHiddenTopLayerOpensSelectedButNotEditableUntilAVisibleLayerIsChosen) {
    for (bool topHidden : {false, true}) {
        SCOPED_TRACE(topHidden ? "top layer hidden" : "top layer visible");
        reopen(topHidden);
        ASSERT_TRUE(session_.controller);
        const auto layers = controller().model->layers();
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(controller().selectedLayer, layers.back()) << "the top layer is selected either way";
        EXPECT_EQ(placeholderShown(), topHidden);
        EXPECT_EQ(toolAttached(), !topHidden);
        if (topHidden)
            savePNG(*window_->snapshot(), "reopened-hidden-top-layer.png");

        stroke();
        EXPECT_EQ(controller().undoManager->canUndo(), !topHidden);
        EXPECT_DOUBLE_EQ(undoAlpha(), topHidden ? 0.3 : 1.0);
        EXPECT_EQ(layers.back()->displaceImage() != nullptr, !topHidden);

        if (topHidden) {
            // The lower, visible layer picked in the layers panel brings the tools back.
            tap(editor().menu->layersButton.lock());
            auto panel = editor().layersMenu;
            ASSERT_TRUE(panel);
            auto strip = panel->collectionView.lock();
            window_->layoutIfNeeded();
            ASSERT_EQ(strip->numberOfItems(0), 2);
            tap(strip->cellForItem(IndexPath(1, 0))); // top first: item 1 is the lower layer
            EXPECT_EQ(controller().selectedLayer, layers.front());
            EXPECT_FALSE(placeholderShown());
            EXPECT_TRUE(toolAttached());
            stroke();
            EXPECT_TRUE(controller().undoManager->canUndo());
            EXPECT_DOUBLE_EQ(undoAlpha(), 1.0);
            EXPECT_TRUE(layers.front()->displaceImage());
            EXPECT_FALSE(layers.back()->displaceImage()) << "the hidden layer stays as it was";
        }
        advance(1.0);
        session_ = {};
        window_->setRootViewController(nullptr);
        drain();
    }
}

} // namespace
} // namespace quorbel::ui::testing
