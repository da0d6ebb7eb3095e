/*
 * Fixture helpers for project controller tests, built around the main run loop and the app
 * notification centre. SetUp resets the run loop and registers counters for didSaveProject and
 * undoDisabled; TearDown releases the controller while those counters are still registered, then
 * removes them and resets the loop again. storedProject saves a fresh project and returns a second
 * model over the same stored object, open builds the controller, settle drains the work it queued,
 * and reloaded reads the project back through a separate container. close reports whether exiting
 * produced exactly one save.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/RunLoop.h"

using quorbel::foundation::RunLoop;

namespace modeltest {

void ControllerTest::SetUp() {
    RunLoop::main().resetForTesting();
    auto center = AppNotification::center();
    didSaveToken = center->addObserver(AppNotification::Model::didSaveProject,
                                       [this](const quorbel::foundation::Notification&) { ++didSaveCount; });
    undoDisabledToken =
        center->addObserver(AppNotification::Model::undoDisabled,
                            [this](const quorbel::foundation::Notification&) { ++undoDisabledCount; });
}

void ControllerTest::TearDown() {
    controller.reset();
    AppNotification::center()->removeObserver(didSaveToken);
    AppNotification::center()->removeObserver(undoDisabledToken);
    RunLoop::main().resetForTesting();
}

// One layer per flag, each with a distinct 8 by 6 pattern from an incrementing seed; a false flag
// clears that layer's image.
std::shared_ptr<ProjectModel> ControllerTest::storedProject(const std::vector<bool>& pictured) {
    auto model = std::make_shared<ProjectModel>(container, CropTemplate::free, nullptr, 1080, 1920);
    int seed = 1;
    for (bool withPicture : pictured) {
        auto layer = model->projectMO->addLayer(patternImage(8, 6, seed++));
        if (!withPicture) {
            layer->setImage(nullptr);
        }
    }
    EXPECT_TRUE(model->save());
    // projectID is kept so that reloaded can find this project again.
    projectID = model->projectMO->id();
    return std::make_shared<ProjectModel>(container, model->projectMO);
}

void ControllerTest::open(std::shared_ptr<ProjectModel> model, bool undoEnabled) {
    projectID = model->projectMO->id();
    // The cache's free-space probe reports requiredFreeBytes when undo is enabled and 0 otherwise,
    // which lets each test choose whether there is room for undo.
    auto cache = std::make_shared<ImageCache>([undoEnabled](const std::filesystem::path&) {
        return std::optional<std::int64_t>(undoEnabled ? ImageCache::requiredFreeBytes : 0);
    });
    controller = ProjectController::make(std::move(model), editor, cache);
    // Runs whatever the controller queued on the main loop while it was starting.
    settle();
}

void ControllerTest::post(const char* name, std::any object) {
    AppNotification::center()->post(name, std::move(object));
    settle();
}

// One iteration handles what is ready now, and runUntilIdle then drains anything that work
// scheduled in turn.
void ControllerTest::settle() {
    RunLoop::main().runOnce();
    RunLoop::main().runUntilIdle();
}

// willExit is posted before the save request; success means didSaveCount rose by exactly one, so a
// missing save and a double save both fail.
bool ControllerTest::close() {
    int before = didSaveCount;
    AppNotification::center()->post(AppNotification::Model::willExit);
    AppNotification::center()->post(AppNotification::Model::saveProject);
    settle();
    return didSaveCount == before + 1;
}

// Opens a separate container on the same home path and looks the project up by the saved id; it
// returns nullptr when no project matches.
std::shared_ptr<ProjectModel> ControllerTest::reloaded() {
    auto other = projectsContainer(home.path());
    for (const auto& project : other->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest())) {
        if (project->id() == projectID) {
            return std::make_shared<ProjectModel>(other, project);
        }
    }
    return nullptr;
}

} // namespace modeltest
