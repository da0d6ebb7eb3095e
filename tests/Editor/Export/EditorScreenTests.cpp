/*
 * Tests the full editor screen inside a phone window with a live GPU canvas. SetUp places an
 * EditorViewController under a root controller and registers an observer that records the name of
 * every notification, so tests can check exact posting orders. A RecordingShell delegate counts
 * project closes. Each test drives the editor through public entry points such as close, onExport,
 * showLayersMenu and memory warnings, then uses advance to let animations and presentations run.
 * TearDown pauses the editor and drains the main queue before anything is destroyed.
 */
#include "GpuUiTestSupport.h"
#include "PhoneWindow.h"

#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Editor/EditorViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Layers/LayerMemoryGuard.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Model/AppNotification.h"
#include "Model/Hosts/StrokeImage.h"
#include "Model/LayersViewModel.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/MemoryWarningMonitor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"

#include "../../foundation/TemporaryHome.h"

#include <chrono>
#include <thread>

namespace quorbel::ui::testing {
namespace {

// Delegate that only counts closeProject calls; the close test expects exactly one, and it comes
// after didSaveProject.
class RecordingShell : public EditorViewControllerDelegate {
public:
    void closeProject(EditorViewController&) override { ++closes; }
    int closes = 0;
};

class EditorScreenTest : public GpuUiTest {
protected:
    // A skipped GPU fixture returns before any window or editor exists, and TearDown checks
    // IsSkipped the same way.
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        window_ = makePhoneWindow(2);
        ignoreLayerMemoryWarning = true; // set while an earlier project was open
        root_ = std::make_shared<ViewController>();
        window_->setRootViewController(root_);
        // The editor is created after the flag is set, so the undo/redo test can confirm that a
        // new editor turns the layer memory alerts back on.
        editor_ = EditorViewController::make();
        editor_->delegate = shell_;
        root_->addChild(editor_);
        root_->view()->addSubview(editor_->view());
        editor_->view()->setFrame(root_->view()->bounds());
        // Sets up a 1080 x 1920 canvas. Layout happens only afterwards, so the canvas view exists
        // before the window sizes it.
        editor_->setupCanvas(1080, 1920);
        window_->layoutIfNeeded();
        // An empty name is used here, and posted_ receives every name the tests compare against,
        // so the exact lists in the tests include all posts.
        token_ = AppNotification::center()->addObserver(
            "", [this](const foundation::Notification& n) { posted_.push_back(n.name); });
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Advancing time lets any running presentation finish, so the window is not torn down
            // mid-transition.
            advance(1.0); // let alerts and sheets finish moving before the window goes
            // No frame may still be in flight when the process ends: its completion posts to the main queue.
            editor_->pause();
            // The short sleep gives a GPU frame that is already in flight time to complete; drain
            // then runs its main-queue completion while the editor still exists.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            drain();
            // The observer captures this, so it is removed before the fixture's members go away.
            AppNotification::center()->removeObserver(token_);
            window_->setRootViewController(nullptr);
            editor_.reset();
            root_.reset();
            drain();
        }
        GpuUiTest::TearDown();
    }
    // Both the editor's flag and the inner canvas must agree. A half-paused state is neither
    // paused() nor running().
    bool paused() const { return editor_->canvas->isPaused && editor_->canvas->canvas->isPaused(); }
    bool running() const { return !editor_->canvas->isPaused && !editor_->canvas->canvas->isPaused(); }

    // Declared first, so C++ destroys it after every other member.
    foundation::testing::TemporaryHome home_;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<EditorViewController> editor_;
    std::shared_ptr<RecordingShell> shell_ = std::make_shared<RecordingShell>();
    foundation::ObserverToken token_;
    std::vector<std::string> posted_;
};

TEST_F(EditorScreenTest, MemoryWarningAlertsFromEightHundredAndOneMebibytes) {
    struct Case {
        std::optional<std::uint64_t> footprint;
        bool alerts;
    };
    // 839,909,376 bytes is 801 × 1,048,576, exactly 801 MiB; one byte less gives no alert, and an
    // unknown footprint never alerts.
    const Case cases[] = {{std::nullopt, false}, {839'909'375ull, false}, {839'909'376ull, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.footprint.value_or(0));
        // The lambda holds a reference to the current case, so each iteration reports its own
        // footprint.
        editor_->usedMemory = [&c] { return c.footprint; };
        MemoryWarningMonitor::deliver(root_);
        advance(0.5);
        auto alert = std::dynamic_pointer_cast<AlertController>(root_->presentedViewController());
        EXPECT_EQ(alert != nullptr, c.alerts);
        const auto stored = foundation::UserDefaults::standard()->floatValue(
            EditorViewController::kMemoryWarningUsedMemoryKey);
        if (c.alerts) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title, "Memory Warning!");
            // The stored value is the footprint in MiB, so 801 bytes' worth of mebibytes is saved
            // as 801.0f.
            EXPECT_EQ(stored, 801.0f);
        } else {
            // The non-alerting cases run first, so nothing has been stored yet when they check.
            EXPECT_FALSE(stored);
        }
    }
}

TEST_F(EditorScreenTest, StartsWithDimmedUndoRedoThatPostAndHideWhenUndoIsDisabled) {
    EXPECT_FALSE(ignoreLayerMemoryWarning); // every editor starts with the layer memory alerts on
    // Alpha 0.3 only dims the buttons. The taps below still post undo and redo in order.
    EXPECT_DOUBLE_EQ(editor_->undoButton.lock()->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(editor_->redoButton.lock()->alpha(), 0.3);
    editor_->undoButton.lock()->sendActions(ControlEvent::touchUpInside);
    editor_->redoButton.lock()->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(posted_,
              (std::vector<std::string>{"AppNotification_UI_editorUndo", "AppNotification_UI_editorRedo"}));
    // After undoDisabled, both buttons are hidden rather than just dimmed.
    AppNotification::center()->post(AppNotification::Model::undoDisabled);
    EXPECT_TRUE(editor_->undoButton.lock()->isHidden());
    EXPECT_TRUE(editor_->redoButton.lock()->isHidden());
}

TEST_F(EditorScreenTest, ClosePostsExitThenSaveAndSlidesAwayOnceSaved) {
    editor_->close();
    EXPECT_EQ(posted_, (std::vector<std::string>{"AppNotification_Model_willExit",
                                                 "AppNotification_Model_saveProject"}));
    // Until the save finishes, the canvas is paused, touches are blocked and the spinner runs.
    EXPECT_TRUE(paused());
    EXPECT_FALSE(editor_->view()->isUserInteractionEnabled());
    EXPECT_TRUE(editor_->activityIndicator.lock()->isAnimating());
    AppNotification::center()->post(AppNotification::Model::didSaveProject);
    EXPECT_EQ(shell_->closes, 1);
    EXPECT_FALSE(editor_->activityIndicator.lock()->isAnimating());
    // The slide-away animation has not finished 0.2 s after the save, but by 0.45 s the editor has
    // left its parent.
    advance(0.2);
    EXPECT_EQ(editor_->parent(), root_);
    advance(0.25);
    EXPECT_EQ(editor_->parent(), nullptr);
}

TEST_F(EditorScreenTest, CloseHandsOverAStrokeThatEndedInTheLastFrameBeforeTheExit) {
    const foundation::UUID id;
    auto canvas = editor_->canvas;
    // The layer uses a fixed UUID so the tool and the posted stroke can both be matched to it.
    canvas->addLayer(graphics::Image::filled(540, 960, {200, 100, 50, 255}), std::nullopt, id, true, false);
    auto tool = DisplaceEditController::make(canvas->layerNode(id));
    tool->size = 0.2f;
    canvas->setGestureTarget(std::shared_ptr<LayerEditController>(tool));
    std::optional<StrokeImage> stroke;
    auto strokeToken = AppNotification::center()->addObserver(
        AppNotification::Canvas::endDrawingDisplace, [&](const foundation::Notification& n) {
            if (const auto* posted = n.objectAs<StrokeImage>())
                stroke = *posted;
        });
    // Lets the canvas render a frame or two before the gesture starts.
    advance(0.2);
    using State = GestureRecognizerState;
    canvas->didPan(*canvas->canvas, State::began, float3{200, 400, 1}, float3{0, 0, 1});
    // The pan ends in the same frame as close, so the stroke must be flushed during close itself.
    advance(0.05);
    canvas->didPan(*canvas->canvas, State::changed, float3{400, 800, 1}, float3{200, 400, 1});
    canvas->didPan(*canvas->canvas, State::ended, float3{400, 800, 1}, float3{0, 0, 1});
    editor_->close();
    // The observer captures the local stroke by reference, so it is removed before that local
    // leaves scope.
    AppNotification::center()->removeObserver(strokeToken);

    // endDrawingDisplace has to come before willExit and saveProject.
    EXPECT_EQ(posted_, (std::vector<std::string>{"AppNotification_Canvas_endDrawingDisplace",
                                                 "AppNotification_Model_willExit",
                                                 "AppNotification_Model_saveProject"}))
        << "the stroke reaches the project before it judges and saves its edits";
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->layerID, id);
    EXPECT_TRUE(stroke->image);
    EXPECT_TRUE(paused());
}

TEST_F(EditorScreenTest, ExportSheetPausesTheCanvasUntilItHasGone) {
    EXPECT_TRUE(running());
    // onExport needs a sender button; the undo button is used as a convenient one.
    editor_->onExport(*editor_->undoButton.lock());
    advance(0.5);
    auto sheet = std::dynamic_pointer_cast<ExportViewController>(root_->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(paused());
    EXPECT_EQ(sheet->delegate.lock(), editor_);
    // A background tap dismisses the sheet. The canvas resumes only after the dismissal animation
    // and queued work finish.
    sheet->onBackgroundTap(*std::make_shared<TapGestureRecognizer>());
    advance(0.3);
    drain();
    EXPECT_TRUE(running());
}

TEST_F(EditorScreenTest, LayersPanelNeedsAViewModelAndStaysAfterHiding) {
    // Hiding when nothing is shown does nothing, and showing without a model creates no panel.
    editor_->showLayersMenu(false, nullptr); // hiding before any showing: nothing
    editor_->showLayersMenu(true, nullptr);  // showing without a model: nothing
    EXPECT_FALSE(editor_->layersMenu);
    auto model = std::make_shared<LayersViewModel>();
    editor_->showLayersMenu(true, model);
    ASSERT_TRUE(editor_->layersMenu);
    EXPECT_EQ(editor_->layersMenu->parent(), editor_);
    EXPECT_EQ(editor_->layersPanel(), editor_->layersMenu);
    editor_->showLayersMenu(false, nullptr);
    // Hiding detaches the panel from the editor but keeps the object.
    EXPECT_EQ(editor_->layersMenu->parent(), nullptr);
    EXPECT_TRUE(editor_->layersMenu); // kept until the next showing
}

TEST_F(EditorScreenTest, EditorWithTwoPhotos) {
    const auto dir = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
    auto lower = graphics::imageWithContentsOfFile(dir / "DSCN0010.jpg");
    auto upper = graphics::imageWithContentsOfFile(dir / "Canon_40D.jpg");
    ASSERT_TRUE(lower && upper) << "fixture photos missing in " << dir;
    editor_->canvas->addLayer(lower, std::nullopt, foundation::UUID(), true, false);
    // The upper photo is drawn through an affine transform with a 0.6 diagonal, a small
    // off-diagonal and a (200, 600) translation, so the two photos overlap only in part.
    editor_->canvas->addLayer(upper, graphics::AffineTransform{0.6, 0.1, -0.1, 0.6, 200, 600},
                              foundation::UUID(), true, false);
    advance(0.3);
    auto image = window_->snapshot();
    ASSERT_TRUE(image);
    // The snapshots are saved as PNG files and are not compared to reference images, so this test
    // fails only if loading or snapshotting fails.
    savePNG(*image, "editor-screen.png");
    editor_->onExport(*editor_->undoButton.lock());
    advance(0.5);
    image = window_->snapshot();
    ASSERT_TRUE(image);
    savePNG(*image, "editor-export-sheet.png");
}

} // namespace
} // namespace quorbel::ui::testing
