// Work kept when the app does not get to close the editor: the save after a rest (a later kill loses
// nothing), its notice when it fails, and a stroke still under the pointer when the window closes. Driven
// through the real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "AppRunSupport.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/SaveFailureNoticeView.h"
#include "Model/AppNotification.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/SQLiteStore.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseFingers.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

namespace {

class WorkKeptTest : public apptest::AppRunTest {
protected:
    WorkKeptTest() : AppRunTest("work-kept") {}

    // A new blank project with one picture layer, selected with the displacement tool.
    std::shared_ptr<EditorViewController> openProjectWithALayer() {
        auto editor = openBlankProject();
        if (!editor)
            return nullptr;
        AppNotification::center()->post(AppNotification::UI::menuLayersAdd,
                                        modeltest::patternImage(540, 960, 3));
        // Strokes paint once the new layer is selected, its node built and the displacement tool on it.
        const bool ready = waitFor([&] {
            auto layer = root->projectController->selectedLayer;
            auto host = editor->canvasHost();
            return layer && layer->id() && host && host->hasLayerModel(*layer->id()) &&
                   host->editControllerKind() == EditControllerKind::displace;
        });
        EXPECT_TRUE(ready) << "the added layer never takes strokes";
        return ready ? editor : nullptr;
    }
    // Presses the mouse on the canvas and drags across it without letting go (points on the canvas view).
    void pressAndDrag(EditorViewController& editor, ui::Point fromOnCanvas = {80, 200},
                      ui::Point toOnCanvas = {260, 260}) {
        auto canvasView = editor.canvas->view();
        const auto from = canvasView->convert(fromOnCanvas, nullptr);
        const auto to = canvasView->convert(toOnCanvas, nullptr);
        delegate->window()->sendTouches(mouse.press(ui::MouseFingers::Button::left, false, from));
        for (int i = 1; i <= 20; ++i) {
            settle(0.02);
            delegate->window()->sendTouches(mouse.drag(from + (to - from) * (i / 20.0)));
        }
        last = to;
    }
    void release() { delegate->window()->sendTouches(mouse.release(last)); }

    // Whether the store file, read afresh, holds a displacement map for the open project's top layer.
    bool storedMap() const {
        auto container = modeltest::projectsContainer(store::PersistentContainer::defaultDirectoryURL());
        for (const auto& project :
             container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest())) {
            if (project->id() == projectID) {
                auto layers = ProjectModel(container, project).layers();
                return !layers.empty() && layers.back()->displaceImage() != nullptr;
            }
        }
        return false;
    }

    // The notice as the window shows it: drawn over the canvas where they meet, and every line of its
    // message inside the card.
    void expectDrawnWhole(const SaveFailureNoticeView& notice, ui::Rect canvasFrame) {
        const auto image = delegate->window()->snapshot();
        ASSERT_TRUE(image);
        const double scale = image->width() / delegate->window()->bounds().size.width;
        auto pixel = [&](ui::Point at) {
            return image->pixel(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
        };

        // The card's colour, beside the text, where it lies over the canvas: only a card above the canvas
        // shows there. Its own translucency lets at most (1 - alpha) of what is under it through.
        const auto card = notice.backgroundColor().value_or(ui::Color::clear());
        const auto frame = notice.convert(notice.bounds(), nullptr);
        const double top = std::max(frame.minY(), canvasFrame.minY()) + notice.cornerRadius();
        const double bottom = frame.maxY() - notice.cornerRadius();
        ASSERT_LT(top, bottom) << "the notice lies partly over the canvas";
        for (double y : {top, (top + bottom) / 2, bottom}) {
            const auto seen = pixel({frame.minX() + notice.cornerRadius() / 2, y});
            SCOPED_TRACE("at y " + std::to_string(y));
            for (auto [channel, part] : {std::pair{seen.r, card.r}, {seen.g, card.g}, {seen.b, card.b}}) {
                EXPECT_GE(channel, part * card.a * 255 - 2);
                EXPECT_LE(channel, part * card.a * 255 + (1 - card.a) * 255 + 2);
            }
        }

        // The label holds the whole message inside the card, and its last line is drawn.
        std::shared_ptr<ui::Label> label;
        for (const auto& child : notice.subviews())
            if (auto found = std::dynamic_pointer_cast<ui::Label>(child))
                label = found;
        ASSERT_TRUE(label);
        const auto labelFrame = label->frame();
        ui::Label measure;
        measure.setFont(label->font());
        measure.setNumberOfLines(0);
        measure.setText(label->text());
        const double textHeight = measure.sizeThatFits({labelFrame.width(), 0}).height;
        const double lineHeight = label->font()->lineHeight();
        EXPECT_GE(labelFrame.minY(), 0);
        EXPECT_LE(labelFrame.maxY(), notice.bounds().size.height);
        EXPECT_GE(labelFrame.height(), textHeight);
        ASSERT_GE(textHeight, 2.5 * lineHeight) << "a message of three lines or more";
        const auto inWindow = label->convert(label->bounds(), nullptr);
        const double lastLine = inWindow.minY() + (inWindow.height() + textHeight) / 2 - lineHeight;
        bool lastLineDrawn = false;
        for (double y = lastLine + 0.3 * lineHeight; y < lastLine + 0.7 * lineHeight; y += 1 / scale)
            for (double x = inWindow.minX(); x < inWindow.maxX(); x += 1 / scale)
                lastLineDrawn = lastLineDrawn || pixel({x, y}).g > 180; // white text on the red card
        EXPECT_TRUE(lastLineDrawn) << "the last line of the message is shown";
    }

    ui::MouseFingers mouse;
    ui::Point last;
    std::optional<foundation::UUID> projectID;
};

TEST_F(WorkKeptTest, AfterAStrokeTheProjectIsStoredOnceNoTouchHasComeForAWhile) {
    start();
    auto editor = openProjectWithALayer();
    ASSERT_TRUE(editor);
    projectID = root->projectController->model->projectMO->id();

    pressAndDrag(*editor);
    settle(IdleSave::defaultInterval + 5);
    EXPECT_TRUE(editor->hasTouchesDown()) << "the save after rest did not cut the stroke short";
    EXPECT_FALSE(storedMap()) << "nothing is saved while the stroke is being drawn";
    release();
    EXPECT_TRUE(waitFor([&] { return storedMap(); }, 60)) << "stored within half a minute of rest";
}

TEST_F(WorkKeptTest, ASaveAfterRestThatFailsShowsANoticeOverTheCanvasThatStillTakesStrokes) {
    start();
    auto editor = openProjectWithALayer();
    ASSERT_TRUE(editor);
    auto controller = root->projectController;
    projectID = controller->model->projectMO->id();
    // A full disk: the store's file may not grow by one page more.
    auto& database = controller->model->persistentContainer->viewContext()->store()->database();
    ASSERT_TRUE(database.exec("PRAGMA max_page_count = 1").ok());

    auto shown = [&] {
        auto notice = editor->saveFailureNotice;
        return notice && !notice->isHidden() && notice->alpha() == 1 && notice->window();
    };
    ASSERT_TRUE(waitFor(shown, 60)) << "the failed save after rest shows its notice";
    const auto notice = editor->saveFailureNotice;
    EXPECT_NE(notice->message().find("the disk is full"), std::string::npos) << notice->message();
    EXPECT_NE(notice->message().find("not saved yet"), std::string::npos) << notice->message();

    for (double width : {375.0, 320.0}) {
        SCOPED_TRACE(width);
        ui::transitionWindowToSize(*delegate->window(), {width, 667});
        waitFor([&] { return delegate->window()->bounds().size.width == width; }, 20);
        ASSERT_EQ(delegate->window()->bounds().size.width, width);
        delegate->window()->layoutIfNeeded();
        // Under the top bar, within the window, tall enough for every line of its message.
        const auto frame = notice->convert(notice->bounds(), nullptr);
        EXPECT_GE(
            frame.minY(),
            editor->topContainer.lock()->convert(editor->topContainer.lock()->bounds(), nullptr).maxY());
        EXPECT_GT(frame.minX(), 0);
        EXPECT_LT(frame.maxX(), width);
        EXPECT_GE(frame.height(), notice->heightForWidth(frame.width()));
        const auto canvasFrame = editor->canvas->view()->convert(editor->canvas->view()->bounds(), nullptr);
        EXPECT_LT(frame.maxY(), canvasFrame.maxY());
        snapshot("save-failure-notice-" + std::to_string(static_cast<int>(width)) + ".png");
        expectDrawnWhole(*notice, canvasFrame);
    }

    // A stroke begun under the notice reaches the canvas and the project.
    const auto canvasView = editor->canvas->view();
    const auto underNotice = canvasView->convertFrom(
        notice->convert(ui::Point{notice->bounds().size.width / 2, notice->bounds().size.height / 2},
                        nullptr),
        nullptr);
    auto hit = delegate->window()->hitTest(canvasView->convert(underNotice, nullptr));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendant(canvasView.get())) << "the notice takes no touch";
    pressAndDrag(*editor, underNotice,
                 {canvasView->bounds().size.width / 2, canvasView->bounds().size.height / 2});
    release();
    EXPECT_TRUE(waitFor([&] { return controller->selectedLayer->displaceImage() != nullptr; }, 30))
        << "the stroke was handed over";
    EXPECT_FALSE(topPresented()) << "nothing covers the editor";

    ASSERT_TRUE(database.exec("PRAGMA max_page_count = 1073741823").ok());
    EXPECT_TRUE(waitFor([&] { return storedMap() && notice->isHidden(); }, 60))
        << "the next save after rest stores the stroke and the notice goes";
}

TEST_F(WorkKeptTest, AStrokeUnderThePointerWhenTheWindowClosesIsKept) {
    start();
    auto editor = openProjectWithALayer();
    ASSERT_TRUE(editor);
    projectID = root->projectController->model->projectMO->id();

    pressAndDrag(*editor);
    delegate->window()->onCloseRequest();
    EXPECT_TRUE(storedMap()) << "the stroke ended as a lifted pointer ends it, and was saved";
}

} // namespace
