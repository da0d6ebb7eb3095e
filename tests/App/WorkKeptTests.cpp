// Work kept when the app does not get to close the editor: the save after a rest (a later kill loses
// nothing) and a stroke still under the pointer when the window closes. Driven through the real window.
#include <gtest/gtest.h>

#include "AppRunSupport.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Model/AppNotification.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/ui/MouseFingers.h"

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
        waitFor([&] { return root->projectController->selectedLayer != nullptr; });
        settle(1);
        return editor;
    }
    // Presses the mouse on the canvas and drags across it without letting go.
    void pressAndDrag(EditorViewController& editor) {
        auto canvasView = editor.canvas->view();
        const auto from = canvasView->convert(ui::Point{80, 200}, nullptr);
        const auto to = canvasView->convert(ui::Point{260, 260}, nullptr);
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
    EXPECT_FALSE(storedMap()) << "nothing is saved while the stroke is being drawn";
    release();
    EXPECT_TRUE(waitFor([&] { return storedMap(); }, 60)) << "stored within half a minute of rest";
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
