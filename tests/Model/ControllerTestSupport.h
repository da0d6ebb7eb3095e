#pragma once

// A project controller on a real store file in a temporary home, with the recording editor fakes, an
// undo image cache whose free-space answer the test chooses, and the main run loop driven by hand.

#include "HostFakes.h"
#include "ModelTestSupport.h"

#include "Model/AppNotification.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"

#include <any>
#include <memory>
#include <vector>

namespace modeltest {

class ControllerTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A saved project on a 1080 × 1920 canvas with one pictured layer per entry (orders 1, 2, ...; an
    // entry false makes a layer without a picture), opened as a stored project.
    std::shared_ptr<ProjectModel> storedProject(const std::vector<bool>& pictured);
    std::shared_ptr<ProjectModel> storedProject(int layers) {
        return storedProject(std::vector<bool>(layers, true));
    }
    // Makes the controller for the project and lets the layers load.
    void open(std::shared_ptr<ProjectModel> model, bool undoEnabled = true);
    // Posts on the application's centre, then runs the main queue until it is idle (a turn boundary, so
    // the next edit is an undo step of its own).
    void post(const char* name, std::any object = {});
    static void settle();
    // The editor's close: willExit, saveProject, then the save task. Returns whether didSaveProject came.
    bool close();
    // The same project read back through a second container on the store file.
    std::shared_ptr<ProjectModel> reloaded();

    FakeCanvasHost& canvas() { return *editor->canvas; }
    FakeMenuBar& menu() { return *editor->menu; }
    std::vector<std::shared_ptr<LayerМО>> layers() const { return controller->model->layers(); }
    std::shared_ptr<LayerМО> layerAt(std::size_t index) const { return layers().at(index); }
    std::size_t undoSteps() const { return controller->undoManager->undoCount(); }

    TempHome home;
    std::shared_ptr<quorbel::store::PersistentContainer> container = projectsContainer(home.path());
    std::shared_ptr<FakeEditorScreen> editor = FakeEditorScreen::make();
    std::shared_ptr<ProjectController> controller;
    std::optional<quorbel::foundation::UUID> projectID;
    int didSaveCount = 0;
    int undoDisabledCount = 0;

private:
    quorbel::foundation::ObserverToken didSaveToken, undoDisabledToken;
};

} // namespace modeltest
