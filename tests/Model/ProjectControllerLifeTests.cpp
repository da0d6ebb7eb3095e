// The project controller's session: loading, the step after loading, selection, the undo buttons, what
// closing keeps, saves or deletes, and the save after rest while the editor stays open.
#include "ControllerTestSupport.h"

#include "Model/Hosts/AppShell.h"
#include "Model/ProjectControllerSaveNotice.h"
#include "Model/StoreFailure.h"
#include "Model/UIImageTransformer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/SQLite.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueTransformer.h"
#include "platform/ui/containers/AlertController.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

using namespace modeltest;
using quorbel::foundation::RunLoop;
using quorbel::foundation::UserDefaults;
using quorbel::foundation::UUID;

namespace {

std::optional<std::string> reopenKey() {
    return UserDefaults::standard()->string(AppShell::opendProjectUUIDKey);
}

class ControllerLife : public ControllerTest {
protected:
    // A fresh run loop on a virtual clock and a fresh editor for the project: one case of a table.
    void openOnAFreshVirtualClock(std::shared_ptr<ProjectModel> model) {
        RunLoop::main().resetForTesting();
        RunLoop::main().setClock(std::make_shared<quorbel::foundation::VirtualClock>());
        editor = FakeEditorScreen::make();
        open(std::move(model));
    }
};

TEST_F(ControllerLife, AStoredProjectLoadsBottomFirstThenTheTopLayerIsSelectedWithTheDisplacementTool) {
    // The bottom layer has no picture: it gets no node, and the others' indices count only nodes.
    auto model = storedProject({false, true, true, true});
    auto top = model->layers().back();
    top->animateSettings()->setSpeed(0.75f);

    controller =
        ProjectController::make(model, editor, std::make_shared<ImageCache>([](const std::filesystem::path&) {
                                    return std::optional<std::int64_t>(ImageCache::requiredFreeBytes);
                                }));
    EXPECT_EQ(editor->canvasSize, (std::pair<double, double>(1080, 1920)));
    EXPECT_TRUE(canvas().nodes.empty()) << "construction returns before the layers arrive";
    EXPECT_EQ(reopenKey(), projectID->uuidString());
    settle();

    auto all = layers();
    EXPECT_EQ(canvas().stack, (std::vector<UUID>{*all[1]->id(), *all[2]->id(), *all[3]->id()}));
    EXPECT_EQ(canvas().outOfRangeMoves, 0);
    EXPECT_EQ(menu().current, MenuBar::Menu::animate);
    EXPECT_FALSE(menu().lastSelectAnimated);
    EXPECT_EQ(controller->selectedLayer, top);
    ASSERT_TRUE(menu().model);
    EXPECT_FLOAT_EQ(menu().model->option("speed")->normalValue(), 0.75f);
    EXPECT_EQ(menu().buttonsModel, menu().model);
    EXPECT_EQ(canvas().toolKind, EditControllerKind::displace);
    EXPECT_EQ(canvas().toolLayer, top->id());
    EXPECT_EQ(menu().controlsShown(), true);
    EXPECT_FALSE(menu().layersVisible) << "a stored project keeps the panel closed";
    EXPECT_EQ(undoDisabledCount, 0);
}

TEST_F(ControllerLife, AProjectOpenedFromTheFileBringsEveryLayerImageInOrder) {
    auto saved = storedProject(6);
    struct Pictures {
        UUID id;
        std::shared_ptr<const quorbel::graphics::Image> image, mask, displace;
    };
    std::vector<Pictures> expected;
    int seed = 100;
    for (const auto& layer : saved->layers()) {
        layer->setMaskImage(patternImage(8, 6, seed++));
        layer->setDisplaceImage(patternImage(4, 3, seed++));
        expected.push_back({*layer->id(), layer->image(), layer->maskImage(), layer->displaceImage()});
    }
    ASSERT_TRUE(saved->save());

    // A second container on the file: every picture is read from the store as the project opens.
    open(reloaded());
    std::vector<UUID> order;
    for (const auto& pictures : expected) {
        order.push_back(pictures.id);
    }
    EXPECT_EQ(canvas().stack, order);
    for (const auto& pictures : expected) {
        auto node = canvas().node(pictures.id);
        ASSERT_TRUE(node && node->image && node->mask && node->displace);
        EXPECT_TRUE(samePixels(*node->image, *pictures.image));
        EXPECT_TRUE(samePixels(*node->mask, *pictures.mask));
        EXPECT_TRUE(samePixels(*node->displace, *pictures.displace));
    }
    EXPECT_EQ(controller->selectedLayer->id(), expected.back().id);
}

TEST_F(ControllerLife, ANewProjectOpensThePanelAndABlankOneShowsThePlaceholder) {
    for (bool withPhoto : {true, false}) {
        editor = FakeEditorScreen::make();
        open(std::make_shared<ProjectModel>(container, CropTemplate::free,
                                            withPhoto ? patternImage(8, 6, 1) : nullptr, 1080, 1920));
        ASSERT_TRUE(editor->panel) << withPhoto;
        EXPECT_EQ(menu().layersVisible, true);
        EXPECT_EQ(editor->panel->viewModel->layers.size(), withPhoto ? 1u : 0u);
        EXPECT_EQ(editor->panel->viewModel->selectedLayerID, controller->selectedLayerID());
        EXPECT_EQ(controller->selectedLayer != nullptr, withPhoto);
        EXPECT_EQ(menu().controlsShown(), withPhoto);
        EXPECT_EQ(canvas().toolKind, withPhoto ? EditControllerKind::displace : EditControllerKind::none);
    }
}

TEST_F(ControllerLife, ClosingAnUntouchedNewProjectDeletesItAndReportsTheSaveInsideThePost) {
    open(std::make_shared<ProjectModel>(container, CropTemplate::free, patternImage(8, 6, 1), 1080, 1920));
    auto project = controller->model->projectMO;
    EXPECT_TRUE(reopenKey());

    AppNotification::center()->post(AppNotification::Model::willExit);
    AppNotification::center()->post(AppNotification::Model::saveProject);
    EXPECT_EQ(didSaveCount, 1) << "nothing to save: reported at once";
    auto deleted = container->viewContext()->deletedObjects();
    EXPECT_TRUE(std::find(deleted.begin(), deleted.end(), project) != deleted.end() ||
                container->viewContext()->insertedObjects().empty());
    EXPECT_FALSE(reopenKey());
    EXPECT_FALSE(container->viewContext()->hasChanges()) << "the new project leaves nothing to save";
}

TEST_F(ControllerLife, EditsWithoutAnUndoStepAreStillKeptAndSavedOnClose) {
    struct Case {
        bool newProject;
        bool undoEnabled;
        const char* edit;
    };
    // Mix and Animate values record no undo step; with undo disabled no command does. Either way the edit
    // is kept.
    const Case cases[] = {{true, true, "mix value"},     {false, true, "mix value"},
                          {true, true, "animate value"}, {true, false, "hide"},
                          {false, false, "hide"},        {true, false, "add layer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + (c.newProject ? ", new" : ", stored") +
                     (c.undoEnabled ? "" : ", undo disabled"));
        editor = FakeEditorScreen::make();
        didSaveCount = undoDisabledCount = 0;
        open(c.newProject ? std::make_shared<ProjectModel>(container, CropTemplate::free,
                                                           patternImage(8, 6, 1), 1080, 1920)
                          : storedProject(1),
             c.undoEnabled);
        EXPECT_EQ(undoDisabledCount, c.undoEnabled ? 0 : 1);
        EXPECT_EQ(controller->isUndoEnabled, c.undoEnabled);
        canvas().lastFrame = patternImage(4, 2, 9);
        if (std::string(c.edit) == "mix value") {
            auto viewModel = controller->selectedLayer->mixSettings()->menuViewModel();
            viewModel->option("opacity")->setNormalValue(0.25f);
            post(AppNotification::UI::mixValueCommit, viewModel);
            EXPECT_EQ(undoSteps(), 0u);
        } else if (std::string(c.edit) == "animate value") {
            auto viewModel = controller->selectedLayer->animateSettings()->menuViewModel();
            viewModel->option("strength")->setNormalValue(0.25f);
            post(AppNotification::UI::animateValueCommit, viewModel);
            EXPECT_EQ(undoSteps(), 0u);
        } else if (std::string(c.edit) == "hide") {
            post(AppNotification::UI::menuLayerVisibility, false);
            EXPECT_FALSE(editor->undoAlpha) << "buttons are not touched while undo is disabled";
        } else {
            post(AppNotification::UI::menuLayersAdd, patternImage(6, 4, 2));
        }
        EXPECT_TRUE(close());

        auto stored = reloaded();
        ASSERT_TRUE(stored);
        auto layer = stored->layers().at(0);
        if (std::string(c.edit) == "mix value") {
            EXPECT_FLOAT_EQ(layer->mixSettings()->opacity(), 0.25f);
        } else if (std::string(c.edit) == "animate value") {
            EXPECT_FLOAT_EQ(layer->animateSettings()->strength(), 0.25f);
        } else if (std::string(c.edit) == "hide") {
            EXPECT_FALSE(layer->visible());
        } else {
            EXPECT_EQ(stored->layers().size(), 2u);
        }
        // The preview is the last frame turned half a turn and mirrored: upside down, its sides kept.
        auto preview = stored->projectMO->preview();
        ASSERT_TRUE(preview);
        ASSERT_EQ(preview->width(), canvas().lastFrame->width());
        ASSERT_EQ(preview->height(), canvas().lastFrame->height());
        for (int y = 0; y < preview->height(); ++y) {
            for (int x = 0; x < preview->width(); ++x) {
                EXPECT_EQ(preview->pixel(x, y), canvas().lastFrame->pixel(x, preview->height() - 1 - y))
                    << x << ", " << y;
            }
        }
        controller.reset();
        container->viewContext()->reset();
    }
}

TEST_F(ControllerLife, ABackgroundSaveStoresEditsWithPreviewAndDateAndAnUntouchedProjectStillGoesOnClose) {
    // First session: a new project, maybe edited, stored by the app's background save (the process then
    // ends with the editor open). Second session: the project reopens and is closed without an edit.
    struct Case {
        const char* edit;
        bool kept;
    };
    const Case cases[] = {{"none", false}, {"lock", true}, {"stroke still being read back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        const std::string edit = c.edit;
        editor = FakeEditorScreen::make();
        open(
            std::make_shared<ProjectModel>(container, CropTemplate::free, patternImage(8, 6, 1), 1080, 1920));
        auto layerID = *controller->selectedLayerID();
        const auto created = controller->model->projectMO->dateCreated();
        canvas().lastFrame = patternImage(4, 2, 9);
        if (edit == "lock") {
            post(AppNotification::UI::menuLayerLock, true);
        } else if (edit != "none") {
            canvas().endedStrokes.push_back(
                {AppNotification::Canvas::endDrawingDisplace, StrokeImage{layerID, patternImage(8, 6, 5)}});
        }
        controller->prepareBackgroundSave();
        ASSERT_FALSE(container->viewContext()->save());
        controller.reset();
        container->viewContext()->reset();

        auto stored = reloaded();
        ASSERT_TRUE(stored) << "the background save stores the project";
        if (c.kept) {
            ASSERT_TRUE(stored->projectMO->preview()) << "stored with its edits";
            EXPECT_EQ(stored->projectMO->preview()->width(), 4);
            EXPECT_GT(stored->projectMO->dateLastUpdate(), created);
        } else {
            EXPECT_FALSE(stored->projectMO->preview());
        }
        if (edit == "stroke still being read back") {
            ASSERT_TRUE(stored->layers().at(0)->displaceImage());
            EXPECT_TRUE(samePixels(*stored->layers().at(0)->displaceImage(), *patternImage(8, 6, 5)));
        }

        editor = FakeEditorScreen::make();
        open(stored);
        EXPECT_TRUE(close());
        controller.reset();
        auto afterClose = reloaded();
        EXPECT_EQ(afterClose != nullptr, c.kept);
        if (afterClose) {
            ASSERT_TRUE(afterClose->projectMO->preview()) << "a close without edits keeps the stored preview";
            EXPECT_EQ(afterClose->projectMO->preview()->width(), 4);
        }
    }
}

TEST_F(ControllerLife, AProjectSavedWithEditsInAnEarlierSessionStaysWhenClosedWithoutNewOnes) {
    // Its last update lies after its creation, or before it when the clock was set back in between.
    for (double lastUpdateAfterCreation : {0.0, -3600.0}) {
        SCOPED_TRACE(lastUpdateAfterCreation);
        auto stored = storedProject(1);
        if (lastUpdateAfterCreation != 0) {
            const auto project = stored->projectMO;
            project->setDateLastUpdate(project->dateCreated()->addingTimeInterval(lastUpdateAfterCreation));
            ASSERT_FALSE(container->viewContext()->save());
        }
        editor = FakeEditorScreen::make();
        open(stored);
        EXPECT_TRUE(close());
        controller.reset();
        EXPECT_TRUE(reloaded());
        container->viewContext()->reset();
    }
}

class FailingSaveModel : public ProjectModel {
public:
    using ProjectModel::ProjectModel;
    bool save() override { return false; }
};

TEST_F(ControllerLife, AFailedSaveAsksAndCancelReturnsToAWorkingEditor) {
    auto stored = storedProject(1);
    open(std::make_shared<FailingSaveModel>(container, stored->projectMO));
    post(AppNotification::UI::menuLayerLock, true);
    EXPECT_FALSE(close());
    ASSERT_EQ(editor->alerts.size(), 1u);
    auto alert = editor->alerts[0];
    EXPECT_EQ(alert->title, "Error");
    EXPECT_EQ(alert->message,
              "There was an error saving the project. Do you wish to continue closing the editor "
              "and lose all the changes?");
    EXPECT_EQ(alert->preferredStyle(), quorbel::ui::AlertControllerStyle::alert);
    ASSERT_EQ(alert->actions().size(), 2u);
    auto cancel = alert->actions()[0];
    auto yes = alert->actions()[1];
    EXPECT_EQ(cancel->title(), "Cancel");
    EXPECT_EQ(cancel->style(), quorbel::ui::AlertActionStyle::cancel);
    EXPECT_EQ(yes->title(), "Yes");
    EXPECT_EQ(yes->style(), quorbel::ui::AlertActionStyle::destructive);

    cancel->handler()(*cancel);
    settle();
    EXPECT_EQ(editor->returnsToEditing, 1);
    EXPECT_EQ(reopenKey(), projectID->uuidString());
    EXPECT_EQ(didSaveCount, 0);

    yes->handler()(*yes);
    settle();
    EXPECT_EQ(didSaveCount, 1);
}

TEST_F(ControllerLife, CancelAfterAFailedDeleteOfAnUntouchedProjectKeepsItAndLaterEditsAreSaved) {
    // A new project stored untouched by the background save of an earlier session reopens.
    auto made =
        std::make_shared<ProjectModel>(container, CropTemplate::free, patternImage(8, 6, 1), 1080, 1920);
    projectID = made->projectMO->id();
    ASSERT_FALSE(container->viewContext()->save());
    open(std::make_shared<ProjectModel>(container, made->projectMO));
    ASSERT_TRUE(controller->model->isUntouched());

    // Another connection holds the store's write lock: the close cannot write.
    quorbel::store::sqlite::Status status;
    auto other =
        quorbel::store::sqlite::Database::open((home.path() / "Projects.sqlite").string(),
                                               quorbel::store::sqlite::Database::Mode::ReadWrite, &status);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE").ok());
    EXPECT_FALSE(close());
    ASSERT_EQ(editor->alerts.size(), 1u);
    auto cancel = editor->alerts[0]->actions().at(0);
    cancel->handler()(*cancel);
    settle();
    EXPECT_EQ(editor->returnsToEditing, 1);
    EXPECT_FALSE(controller->model->projectMO->isDeleted());
    EXPECT_FALSE(container->viewContext()->hasChanges()) << "the project is exactly as it was";
    ASSERT_TRUE(other->exec("ROLLBACK").ok());

    post(AppNotification::UI::menuLayerLock, true);
    EXPECT_TRUE(close());
    controller.reset();
    auto stored = reloaded();
    ASSERT_TRUE(stored) << "a project with edits is never deleted";
    ASSERT_EQ(stored->layers().size(), 1u);
    EXPECT_TRUE(stored->layers()[0]->locked());
}

TEST_F(ControllerLife, AfterAnEditTheProjectIsStoredOnceNoTouchHasComeForAWhile) {
    // A kill loses at most half a minute of work: an edit reaches the store within 30 s of rest, read by a
    // fresh container, while a touch held down (a stroke) keeps it back until it lifts.
    struct Case {
        const char* name;
        bool edit;
        bool touchHeld;
    };
    const Case cases[] = {
        {"edit, then rest", true, false}, {"edit, then a touch held", true, true}, {"no edit", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openOnAFreshVirtualClock(
            std::make_shared<ProjectModel>(container, CropTemplate::free, patternImage(8, 6, 1), 1080, 1920));
        canvas().lastFrame = patternImage(4, 2, 9);
        if (c.edit) {
            post(AppNotification::UI::menuLayerLock, true);
        }
        editor->touchesDown = c.touchHeld;
        RunLoop::main().runFor(std::chrono::seconds(30));
        if (c.touchHeld) {
            RunLoop::main().runFor(std::chrono::seconds(60));
            EXPECT_EQ(editor->touchesCut, 0)
                << "the save never ends a touch held down: it would cut the stroke";
            EXPECT_FALSE(reloaded()) << "nothing is saved while the touch is down";
            editor->touchesDown = false;
            RunLoop::main().runFor(std::chrono::seconds(30));
        }
        if (c.edit) {
            // The images are encoded on the workers before the write: that takes real time.
            RunLoop::main().runUntil([&] { return !container->viewContext()->hasChanges(); }, 30.0);
        }
        auto stored = reloaded();
        ASSERT_EQ(stored != nullptr, c.edit);
        if (stored) {
            EXPECT_TRUE(stored->layers().at(0)->locked());
            EXPECT_TRUE(stored->projectMO->preview()) << "saved as the background save saves";
        }
        controller.reset();
        container->viewContext()->reset();
    }
}

TEST_F(ControllerLife, AnEditEveryFiveSecondsHoldsTheSaveUntilTenSecondsAfterTheLastOne) {
    RunLoop::main().setClock(std::make_shared<quorbel::foundation::VirtualClock>());
    open(storedProject(1));
    const auto start = RunLoop::main().now();
    auto secondsSinceStart = [&] { return quorbel::foundation::toSeconds(RunLoop::main().now() - start); };
    // A save after rest begins by ending the touches still down (none here).
    std::optional<double> saveBegan;
    bool locked = false;
    for (int edit = 0; edit <= 6; ++edit) {
        locked = !locked;
        post(AppNotification::UI::menuLayerLock, locked);
        RunLoop::main().runFor(std::chrono::seconds(5));
        if (editor->endTouchesCalls > 0 && !saveBegan) {
            saveBegan = secondsSinceStart();
        }
    }
    // The last edit came at 30 s.
    RunLoop::main().runFor(std::chrono::milliseconds(4900));
    EXPECT_FALSE(saveBegan) << "a save began at about " << saveBegan.value_or(0) << " s";
    EXPECT_EQ(editor->endTouchesCalls, 0);
    RunLoop::main().runFor(std::chrono::seconds(1));
    EXPECT_EQ(editor->endTouchesCalls, 1) << "one save, 10 s after the last edit";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !container->viewContext()->hasChanges(); }, 30.0));
    auto stored = reloaded();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->layers().at(0)->locked()) << "the last edit is the one stored";
}

// Every commit of the store's connection while it is hooked: when it came (seconds on the run loop's
// clock), whether a touch was down then and how many of the test's edits had been made.
class CommitRecorder {
public:
    CommitRecorder(sqlite3* handle, std::function<double()> now, const FakeEditorScreen& editor,
                   const std::vector<double>& edits)
        : handle_(handle), now_(std::move(now)), editor_(editor), edits_(edits) {
        sqlite3_commit_hook(handle_, &CommitRecorder::onCommit, this);
    }
    ~CommitRecorder() { sqlite3_commit_hook(handle_, nullptr, nullptr); }
    CommitRecorder(const CommitRecorder&) = delete;
    CommitRecorder& operator=(const CommitRecorder&) = delete;

    struct Commit {
        double at;
        bool touchDown;
        std::size_t editsMade;
    };
    std::vector<Commit> commits;

private:
    static int onCommit(void* recorder) {
        auto& self = *static_cast<CommitRecorder*>(recorder);
        self.commits.push_back({self.now_(), self.editor_.touchesDown, self.edits_.size()});
        return 0;
    }

    sqlite3* handle_;
    std::function<double()> now_;
    const FakeEditorScreen& editor_;
    const std::vector<double>& edits_;
};

TEST_F(ControllerLife, SteadyEditingIsStoredOnceAnEditHasWaitedAMinuteBetweenTwoStrokes) {
    // A stroke every 5 s never leaves a 10 s rest: a kill after minutes of painting must still find the
    // work of all but the last minute stored, and no save may cut a stroke. A stroke's edit may also arrive
    // just as a save begins: that save still goes ahead.
    for (const bool editAsASaveBegins : {false, true}) {
        SCOPED_TRACE(editAsASaveBegins ? "an edit as each save begins" : "edits between saves");
        openOnAFreshVirtualClock(storedProject(1));
        const auto start = RunLoop::main().now();
        auto secondsSinceStart = [start] {
            return quorbel::foundation::toSeconds(RunLoop::main().now() - start);
        };
        // Each edit adds a layer, so that no later edit can undo it: the store's layers count the edits.
        std::vector<double> edits;
        CommitRecorder recorder(container->viewContext()->store()->database().handle(), secondsSinceStart,
                                *editor, edits);
        auto edit = [&] {
            AppNotification::center()->post(AppNotification::UI::menuLayersAdd,
                                            patternImage(8, 6, static_cast<int>(edits.size()) + 2));
            edits.push_back(secondsSinceStart());
        };
        if (editAsASaveBegins) {
            editor->onEndTouches = edit;
        }
        // Runs in quarter seconds with the touch down or not; a save that begins (it ends the touches still
        // down first) is let finish, as its images are encoded on the workers in real time. Its assertion
        // leaves only the lambda: each call is wrapped so that the test ends with it.
        auto spend = [&](double seconds, bool touchDown) {
            editor->touchesDown = touchDown;
            for (double spent = 0; spent < seconds; spent += 0.25) {
                const int savesBegun = editor->endTouchesCalls;
                RunLoop::main().runFor(std::chrono::milliseconds(250));
                if (editor->endTouchesCalls > savesBegun) {
                    ASSERT_TRUE(RunLoop::main().runUntil(
                        [&] { return !container->viewContext()->hasChanges(); }, 30.0))
                        << "the save begun at " << secondsSinceStart() << " s did not store the edits";
                }
            }
        };
        for (int stroke = 0; stroke < 36; ++stroke) {
            ASSERT_NO_FATAL_FAILURE(spend(1, true));
            // The stroke lifts and its edit arrives.
            edit();
            settle();
            ASSERT_NO_FATAL_FAILURE(spend(4, false));
        }
        editor->onEndTouches = nullptr;

        EXPECT_EQ(editor->touchesCut, 0) << "a save ended a stroke still being painted";
        const auto& commits = recorder.commits;
        ASSERT_GE(commits.size(), 2u)
            << "three minutes of steady edits were stored " << commits.size() << " times";
        double previous = -1;
        for (const auto& commit : commits) {
            SCOPED_TRACE("the save at " + std::to_string(commit.at) + " s");
            EXPECT_FALSE(commit.touchDown) << "stored while a touch was down";
            const auto firstUnstored =
                std::find_if(edits.begin(), edits.end(), [&](double edit) { return edit > previous; });
            ASSERT_NE(firstUnstored, edits.end());
            // The longest wait, then the next look for a touch and the next quarter second of this test.
            EXPECT_GE(commit.at - *firstUnstored, IdleSave::defaultLongestWait) << "no rest came before it";
            EXPECT_LE(commit.at - *firstUnstored, IdleSave::defaultLongestWait + 1);
            previous = commit.at;
        }
        EXPECT_LE(edits.back() - commits.back().at, IdleSave::defaultLongestWait + 5)
            << "no edit waited more than a minute and one stroke for its save";
        const auto editsStored =
            std::count_if(edits.begin(), edits.end(), [&](double edit) { return edit <= commits.back().at; });
        auto stored = reloaded();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->layers().size(), static_cast<std::size_t>(editsStored) + 1)
            << "the last save held every edit before it";
        controller.reset();
        container->viewContext()->reset();
    }
}

// Makes the images of each save after rest take `seconds` on the run loop's clock to encode, counted from
// the moment the save begins (it begins by ending the touches still down): the workers' encoding waits
// until the test lets it go. Encoding on the main thread, in a save's own write, is never held.
class HeldEncoding {
public:
    HeldEncoding(FakeEditorScreen& editor, double seconds) : editor_(editor) {
        quorbel::store::ValueTransformer::setValueTransformer(transformer_, UIImageTransformer::name);
        editor_.onEndTouches = [this, seconds] {
            dueAt_ = RunLoop::main().now() + quorbel::foundation::durationFromSeconds(seconds);
            transformer_->hold(true);
        };
    }
    ~HeldEncoding() {
        editor_.onEndTouches = nullptr;
        transformer_->hold(false);
        quorbel::store::ValueTransformer::setValueTransformer(std::make_shared<UIImageTransformer>(),
                                                              UIImageTransformer::name);
    }
    HeldEncoding(const HeldEncoding&) = delete;
    HeldEncoding& operator=(const HeldEncoding&) = delete;

    // Once the latest save's time has come, lets its images go and waits, the clock standing still, until
    // the controller has taken them. False when it has not within a generous real-time limit.
    [[nodiscard]] bool letGoWhenDue(const ProjectController& controller) {
        if (!dueAt_ || RunLoop::main().now() < *dueAt_) {
            return true;
        }
        dueAt_.reset();
        transformer_->hold(false);
        return RunLoop::main().runUntil([&] { return !controller.isEncodingSaveAfterRest(); }, 30.0);
    }
    // Whether the latest save's time has come and its images are still held.
    bool isDue() const { return dueAt_ && RunLoop::main().now() >= *dueAt_; }

private:
    // The images' transformer, waiting off the main thread while held.
    class Transformer final : public quorbel::store::ValueTransformer {
    public:
        const std::type_info& transformedValueClass() const override {
            return plain_.transformedValueClass();
        }
        bool allowsReverseTransformation() const override { return true; }
        std::any transformedValue(const std::any& value) const override {
            if (std::this_thread::get_id() != mainThread_) {
                std::unique_lock lock(mutex_);
                // Bounded, so that a failing test never hangs here.
                changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !held_; });
            }
            return plain_.transformedValue(value);
        }
        std::any reverseTransformedValue(const std::any& value) const override {
            return plain_.reverseTransformedValue(value);
        }
        void hold(bool held) {
            {
                std::lock_guard lock(mutex_);
                held_ = held;
            }
            changed_.notify_all();
        }

    private:
        UIImageTransformer plain_;
        const std::thread::id mainThread_ = std::this_thread::get_id();
        mutable std::mutex mutex_;
        mutable std::condition_variable changed_;
        bool held_ = false;
    };

    FakeEditorScreen& editor_;
    std::shared_ptr<Transformer> transformer_ = std::make_shared<Transformer>();
    std::optional<quorbel::foundation::ClockTime> dueAt_;
};

// Edits without a touch, a slider commit every 0.3 s that gives the layer's opacity a new value, on a
// stored one-layer project, while the images of every save after rest take 2 s to encode: the canvas's
// last frame is each save's new preview.
class ControllerLifeUnderSteadyEdits : public ControllerLife {
protected:
    static constexpr double kEditInterval = 0.3;
    static constexpr double kEncodeSeconds = 2;

    void SetUp() override {
        ControllerLife::SetUp();
        openOnAFreshVirtualClock(storedProject(1));
        canvas().lastFrame = patternImage(4, 2, 9);
        start_ = RunLoop::main().now();
        held_.emplace(*editor, kEncodeSeconds);
        recorder_.emplace(
            container->viewContext()->store()->database().handle(), [this] { return secondsSinceStart(); },
            *editor, edits);
    }
    void TearDown() override {
        recorder_.reset();
        held_.reset();
        ControllerLife::TearDown();
    }

    double secondsSinceStart() const {
        return quorbel::foundation::toSeconds(RunLoop::main().now() - start_);
    }
    // A slider commit unless a touch is down, then the clock moves on to the next edit; a save whose images
    // are due takes them.
    void step() {
        if (!editor->touchesDown) {
            auto viewModel = controller->selectedLayer->mixSettings()->menuViewModel();
            viewModel->option("opacity")->setNormalValue(opacityOfEdit(edits.size()));
            post(AppNotification::UI::mixValueCommit, viewModel);
            edits.push_back(secondsSinceStart());
        }
        advance();
    }
    // The clock moves on by one edit's interval without an edit; a save whose images are due takes them.
    void advance() {
        RunLoop::main().runFor(quorbel::foundation::durationFromSeconds(kEditInterval));
        ASSERT_TRUE(held_->letGoWhenDue(*controller))
            << "the save's images were let go at " << secondsSinceStart() << " s, but it did not end";
    }
    // Runs the clock in small steps until the latest save's images are due, without letting them go.
    void runUntilEncodeIsDue() {
        while (!held_->isDue()) {
            RunLoop::main().runFor(std::chrono::milliseconds(50));
        }
    }
    const std::vector<CommitRecorder::Commit>& commits() const { return recorder_->commits; }
    // The time of the first edit no commit has stored; none when all are stored.
    std::optional<double> firstUnstoredEdit() const {
        const std::size_t stored = commits().empty() ? 0 : commits().back().editsMade;
        return stored < edits.size() ? std::optional(edits[stored]) : std::nullopt;
    }
    int savesBegun() const { return editor->endTouchesCalls; }
    static float opacityOfEdit(std::size_t edit) { return static_cast<float>(edit + 1) / 1024; }

    std::vector<double> edits;

private:
    quorbel::foundation::ClockTime start_{};
    std::optional<HeldEncoding> held_;
    std::optional<CommitRecorder> recorder_;
};

TEST_F(ControllerLifeUnderSteadyEdits, EditsFasterThanAnEncodeAreStoredWithinTheMinuteAndOneEncode) {
    // The longest wait, the next look for a touch, one encode, and the step in which this test sees it.
    const double longestWaitWithItsSave =
        IdleSave::defaultLongestWait + IdleSave::touchCheckInterval + kEncodeSeconds + kEditInterval;
    while (secondsSinceStart() < 180) {
        ASSERT_NO_FATAL_FAILURE(step());
        if (const auto waiting = firstUnstoredEdit()) {
            ASSERT_LE(secondsSinceStart() - *waiting, longestWaitWithItsSave + 1e-6)
                << "the edit at " << *waiting << " s is not stored at " << secondsSinceStart() << " s";
        }
    }
    ASSERT_GE(commits().size(), 2u);
    EXPECT_LE(static_cast<std::size_t>(savesBegun()), commits().size() + 1)
        << "saves were started over: " << savesBegun() << " begun, " << commits().size() << " stored";
    for (const auto& commit : commits()) {
        SCOPED_TRACE("the save at " + std::to_string(commit.at) + " s");
        EXPECT_FALSE(commit.touchDown);
        const auto editsBefore =
            std::count_if(edits.begin(), edits.end(), [&](double edit) { return edit < commit.at; });
        EXPECT_EQ(commit.editsMade, static_cast<std::size_t>(editsBefore))
            << "the edits made while its images were encoding are stored with it";
    }
    auto stored = reloaded();
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->layers().at(0)->mixSettings()->opacity(),
                    opacityOfEdit(commits().back().editsMade - 1))
        << "the last save holds the last edit before it";
}

TEST_F(ControllerLifeUnderSteadyEdits, ATouchDownWhenAnOverdueSavesImagesAreReadyIsStoredAtTheNextLift) {
    while (savesBegun() == 0) {
        ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_GE(secondsSinceStart(), IdleSave::defaultLongestWait) << "edits every 0.3 s never rest";
    // A stroke begins while the images are encoding, and is still down when they are ready.
    editor->touchesDown = true;
    while (secondsSinceStart() < edits.back() + kEncodeSeconds + 2) {
        ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_FALSE(controller->isEncodingSaveAfterRest());
    ASSERT_TRUE(commits().empty()) << "stored under a touch";

    // The stroke lifts and the edits go on: the edits have waited their minute, so no rest is waited for.
    editor->touchesDown = false;
    const double lift = secondsSinceStart();
    while (secondsSinceStart() < lift + 5) {
        ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_EQ(commits().size(), 1u) << "not stored after the lift";
    EXPECT_LE(commits()[0].at - lift, IdleSave::touchCheckInterval + kEncodeSeconds + kEditInterval + 1e-6);
    EXPECT_FALSE(commits()[0].touchDown);
    EXPECT_EQ(editor->touchesCut, 0);
}

// Slider edits until an overdue save begins; then a stroke is painted and its image arrives while that
// save's images encode: early in the encode, or in the very turn they are ready. No edit follows it.
class StrokeWhileAnOverdueSaveEncodes : public ControllerLifeUnderSteadyEdits,
                                        public ::testing::WithParamInterface<bool> {};

TEST_P(StrokeWhileAnOverdueSaveEncodes, IsStoredWithinTheRestAfterItAndThePreviewShowsIt) {
    const bool inTheTurnTheImagesAreReady = GetParam();
    while (savesBegun() == 0) {
        ASSERT_NO_FATAL_FAILURE(step());
    }
    editor->touchesDown = true;
    if (inTheTurnTheImagesAreReady) {
        runUntilEncodeIsDue();
    } else {
        ASSERT_NO_FATAL_FAILURE(advance());
        ASSERT_NO_FATAL_FAILURE(advance());
    }
    ASSERT_TRUE(controller->isEncodingSaveAfterRest());
    editor->touchesDown = false;
    const auto layerID = *layerAt(0)->id();
    const auto stroke = patternImage(8, 6, 33);
    // What the canvas draws once the stroke is on it.
    canvas().lastFrame = patternImage(6, 3, 21);
    post(AppNotification::Canvas::endDrawingDisplace, StrokeImage{layerID, stroke});
    const double strokeArrived = secondsSinceStart();
    // The save under way, or one after a rest that follows it, with its own encode.
    const double storedBy = strokeArrived + kEncodeSeconds + IdleSave::defaultInterval +
                            IdleSave::touchCheckInterval + kEncodeSeconds + 1;
    while (secondsSinceStart() < storedBy) {
        ASSERT_NO_FATAL_FAILURE(advance());
    }
    ASSERT_FALSE(controller->isEncodingSaveAfterRest());
    EXPECT_FALSE(container->viewContext()->hasChanges());
    EXPECT_EQ(editor->touchesCut, 0);

    auto stored = reloaded();
    ASSERT_TRUE(stored);
    const auto displace = stored->layers().at(0)->displaceImage();
    ASSERT_TRUE(displace) << "the stroke is stored";
    EXPECT_TRUE(samePixels(*displace, *stroke));
    // The preview is the canvas's frame with the stroke, upside down with its sides kept.
    const auto preview = stored->projectMO->preview();
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->width(), canvas().lastFrame->width()) << "the preview is the frame before the stroke";
    ASSERT_EQ(preview->height(), canvas().lastFrame->height());
    for (int y = 0; y < preview->height(); ++y) {
        for (int x = 0; x < preview->width(); ++x) {
            EXPECT_EQ(preview->pixel(x, y), canvas().lastFrame->pixel(x, preview->height() - 1 - y))
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ControllerLife, StrokeWhileAnOverdueSaveEncodes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InTheTurnItsImagesAreReady" : "EarlyInTheEncode";
                         });

TEST_F(ControllerLife, SavesAfterRestGoOnAfterAFailedCloseIsCancelledWhileASaveWasEncoding) {
    openOnAFreshVirtualClock(std::make_shared<FailingSaveModel>(container, storedProject(1)->projectMO));
    HeldEncoding held(*editor, 2);
    // The preview gives the save an image to encode.
    canvas().lastFrame = patternImage(4, 2, 9);
    post(AppNotification::UI::menuLayerLock, true);
    RunLoop::main().runFor(std::chrono::milliseconds(10500));
    ASSERT_EQ(editor->endTouchesCalls, 1) << "a save after rest begins";
    ASSERT_TRUE(controller->isEncodingSaveAfterRest());

    // The close comes while its images encode; its own save fails, and the person stays.
    EXPECT_FALSE(close());
    ASSERT_EQ(editor->alerts.size(), 1u);
    auto cancel = editor->alerts[0]->actions().at(0);
    cancel->handler()(*cancel);
    settle();
    ASSERT_EQ(editor->returnsToEditing, 1);

    post(AppNotification::UI::menuLayerVisibility, false);
    const auto edited = RunLoop::main().now();
    while (RunLoop::main().now() - edited < std::chrono::seconds(15)) {
        RunLoop::main().runFor(std::chrono::milliseconds(300));
        // The images of the save the close made lapse stay held: only a save begun since is let go.
        if (editor->endTouchesCalls > 1) {
            ASSERT_TRUE(held.letGoWhenDue(*controller)) << "a save's images were let go, but it did not end";
        }
    }
    ASSERT_EQ(editor->endTouchesCalls, 2) << "the edits after Cancel start a save after their rest";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !container->viewContext()->hasChanges(); }, 30.0));
    auto stored = reloaded();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->layers().at(0)->locked()) << "the edit before the close is stored";
    EXPECT_FALSE(stored->layers().at(0)->visible()) << "the edit after Cancel is stored";
}

TEST(SaveFailureNotice, NamesTheCauseInPlainWordsWithTheStoresOwnText) {
    struct Case {
        int sqliteCode;
        const char* reason;
        std::string cause;
    };
    // The folder does not exist, so the file is to blame for what is not the disk's fault.
    const std::string file = "the projects file /home/someone/Projects.sqlite";
    const Case cases[] = {
        {13, "database or disk is full", "the disk is full"},
        {778, "disk I/O error", file + " could not be read or written"}, // an extended code
        {8, "attempt to write a readonly database", file + " is read-only"},
        {5, "database is locked", "another program is using " + file},
        {6, "database table is locked", "another program is using " + file},
        {11, "database disk image is malformed", file + " is damaged"},
        {19, "FOREIGN KEY constraint failed", file + " could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sqliteCode);
        quorbel::store::StoreError error{quorbel::store::StoreError::saveFailed,
                                         "The operation couldn't be completed.",
                                         {{"NSSQLiteErrorDomain", std::to_string(c.sqliteCode)},
                                          {"reason", std::string("\"") + c.reason + "\""},
                                          {"NSFilePath", "\"/home/someone/Projects.sqlite\""}}};
        EXPECT_EQ(saveFailureNotice(error), "Your changes are not saved yet: " + c.cause + " (" + c.reason +
                                                "). Saving is tried again each time you pause.");
        EXPECT_EQ(StoreFailure::describe(error).startSentence().rfind(c.cause, 0), 0u)
            << "a start names the same cause";
    }
    // Not from SQLite: the store's description stands for the cause.
    const quorbel::store::StoreError encoding{quorbel::store::StoreError::saveFailed,
                                              "The operation couldn't be completed.",
                                              {{"reason", "\"the value could not be encoded\""}}};
    EXPECT_EQ(saveFailureNotice(encoding), "Your changes are not saved yet: the projects file could not be "
                                           "written (the value could not be encoded). Saving is tried again "
                                           "each time you pause.");
}

// A square of random pixels: its PNG is about as large as its pixels.
std::shared_ptr<const quorbel::graphics::Image> noiseImage(int side, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    }
    return quorbel::graphics::Image::adopt(side, side, std::move(pixels));
}

TEST_F(ControllerLife, AFailingSaveAfterRestShowsOneNoticeWithItsCauseUntilASaveSucceeds) {
    RunLoop::main().setClock(std::make_shared<quorbel::foundation::VirtualClock>());
    open(storedProject(1));
    // A full disk: the store's file may not grow by one page more.
    auto& database = container->viewContext()->store()->database();
    auto setDiskFull = [&](bool full) {
        ASSERT_TRUE(
            database.exec(full ? "PRAGMA max_page_count = 1" : "PRAGMA max_page_count = 1073741823").ok());
    };
    // Every failed save rolls its transaction back: counted while the test runs, with the time of the last.
    struct Rollbacks {
        int count = 0;
        quorbel::foundation::ClockTime last{};
    } rollbacks;
    sqlite3_rollback_hook(
        database.handle(),
        [](void* seen) {
            auto& rollbacks = *static_cast<Rollbacks*>(seen);
            ++rollbacks.count;
            rollbacks.last = RunLoop::main().now();
        },
        &rollbacks);
    struct Unhook {
        sqlite3* handle;
        ~Unhook() { sqlite3_rollback_hook(handle, nullptr, nullptr); }
    } unhook{database.handle()};
    // A rest long enough for a save after rest, and that save's end (its images are encoded on the workers
    // first, in real time).
    auto restUntilASaveFails = [&] {
        const int before = rollbacks.count;
        RunLoop::main().runFor(std::chrono::seconds(11));
        return RunLoop::main().runUntil([&] { return rollbacks.count > before; }, 30.0);
    };

    setDiskFull(true);
    post(AppNotification::UI::menuLayersAdd, noiseImage(512, 1));
    ASSERT_TRUE(restUntilASaveFails());
    ASSERT_EQ(editor->saveFailureNotices.size(), 1u);
    const auto& notice = editor->saveFailureNotices[0];
    EXPECT_NE(notice.find("not saved yet"), std::string::npos) << notice;
    EXPECT_NE(notice.find("the disk is full"), std::string::npos) << notice;
    EXPECT_NE(notice.find("database or disk is full"), std::string::npos) << notice;
    EXPECT_TRUE(editor->showsSaveFailureNotice);

    for (int retry = 0; retry < 2; ++retry) {
        ASSERT_TRUE(restUntilASaveFails()) << "the save is tried again after each rest";
    }
    EXPECT_EQ(editor->saveFailureNotices.size(), 1u) << "the notice does not come back with every retry";
    EXPECT_TRUE(editor->showsSaveFailureNotice);
    EXPECT_EQ(editor->alerts.size(), 0u) << "nothing blocks editing";
    // Past the minute an edit may wait for its save, a failing save is still tried only after each rest.
    for (int retry = 0; retry < 3; ++retry) {
        ASSERT_TRUE(restUntilASaveFails());
    }
    // Saves begin on this thread, on the clock: none may begin until a rest has passed since the failure.
    ASSERT_FALSE(controller->isEncodingSaveAfterRest()) << "a save began again at once";
    const int retriesBegun = editor->endTouchesCalls;
    RunLoop::main().runFor(rollbacks.last + std::chrono::milliseconds(9500) - RunLoop::main().now());
    EXPECT_EQ(editor->endTouchesCalls, retriesBegun) << "tried again without a rest";

    // Room again, but the file may no longer be written: the notice names the new cause.
    setDiskFull(false);
    ASSERT_TRUE(database.exec("PRAGMA query_only = 1").ok());
    RunLoop::main().runFor(std::chrono::seconds(11));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return editor->saveFailureNotices.size() > 1; }, 30.0))
        << "a new cause replaces the notice's text";
    EXPECT_NE(editor->saveFailureNotices[1].find("read-only"), std::string::npos)
        << editor->saveFailureNotices[1];
    EXPECT_EQ(editor->saveFailureNotices[1].find("the disk is full"), std::string::npos);
    EXPECT_TRUE(editor->showsSaveFailureNotice);
    ASSERT_TRUE(database.exec("PRAGMA query_only = 0").ok());

    RunLoop::main().runFor(std::chrono::seconds(11));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !container->viewContext()->hasChanges(); }, 30.0));
    EXPECT_FALSE(editor->showsSaveFailureNotice) << "stored: the notice goes";
    EXPECT_EQ(editor->saveFailureNoticeHides, 1);
    auto stored = reloaded();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->layers().size(), 2u);

    // The cause of the notice that went fails the next save again: the notice comes back.
    ASSERT_TRUE(database.exec("PRAGMA query_only = 1").ok());
    post(AppNotification::UI::menuLayersAdd, noiseImage(512, 2));
    const int savesBegun = editor->endTouchesCalls;
    RunLoop::main().runFor(std::chrono::seconds(11));
    ASSERT_EQ(editor->endTouchesCalls, savesBegun + 1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !controller->isEncodingSaveAfterRest(); }, 30.0));
    ASSERT_TRUE(database.exec("PRAGMA query_only = 0").ok());
    ASSERT_EQ(editor->saveFailureNotices.size(), 3u)
        << "a failure after a success shows the notice again, for the cause it showed before";
    EXPECT_EQ(editor->saveFailureNotices[2], editor->saveFailureNotices[1]);
    EXPECT_TRUE(editor->showsSaveFailureNotice);
}

TEST_F(ControllerLife, TheSaveFailureNoticeGoesWhenARestFindsEverythingStoredByAnotherSave) {
    // Another save (the app's own on leaving the foreground, say) stored the edits before the rest's save
    // came, or while it was encoding its images.
    for (const bool whileEncoding : {false, true}) {
        SCOPED_TRACE(whileEncoding ? "stored while the rest's save encodes" : "stored before the rest");
        openOnAFreshVirtualClock(storedProject(1));
        auto& database = container->viewContext()->store()->database();
        ASSERT_TRUE(database.exec("PRAGMA max_page_count = 1").ok());
        // Large enough that its encoding outlasts the few steps of this thread until the test's save.
        post(AppNotification::UI::menuLayersAdd, noiseImage(1024, 3));
        RunLoop::main().runFor(std::chrono::seconds(11));
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return editor->showsSaveFailureNotice; }, 30.0));
        ASSERT_TRUE(database.exec("PRAGMA max_page_count = 1073741823").ok());

        if (whileEncoding) {
            const int savesBegun = editor->endTouchesCalls;
            for (int step = 0; step < 30 && editor->endTouchesCalls == savesBegun; ++step) {
                RunLoop::main().runFor(std::chrono::milliseconds(500));
            }
            ASSERT_GT(editor->endTouchesCalls, savesBegun) << "the next rest began a save";
        }
        ASSERT_FALSE(container->viewContext()->save());
        EXPECT_TRUE(editor->showsSaveFailureNotice) << "only the editor's own save looks at the notice";
        RunLoop::main().runFor(std::chrono::seconds(11));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !editor->showsSaveFailureNotice; }, 30.0))
            << "nothing is left unstored: the notice goes";
        EXPECT_EQ(editor->saveFailureNoticeHides, 1);
        controller.reset();
        container->viewContext()->reset();
    }
}

TEST_F(ControllerLife, TheShellMayReleaseTheControllerWhileItsSaveIsBeingReported) {
    // The shell drops its only reference when "didSaveProject" arrives, inside the controller's own save:
    // with nothing to save (inside the post) and after a save task.
    for (bool withEdit : {false, true}) {
        editor = FakeEditorScreen::make();
        open(storedProject(2));
        if (withEdit) {
            post(AppNotification::UI::menuLayerLock, true);
        }
        std::weak_ptr<ProjectController> weak = controller;
        auto token = AppNotification::center()->addObserver(AppNotification::Model::didSaveProject,
                                                            [this](const quorbel::foundation::Notification&) {
                                                                controller.reset();
                                                                container->viewContext()->reset();
                                                            });
        auto observersWhileOpen = AppNotification::center()->observerCount();
        EXPECT_TRUE(close()) << withEdit;
        AppNotification::center()->removeObserver(token);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(AppNotification::center()->observerCount(), observersWhileOpen - 26)
            << "the controller's 25 registrations and the test's own are gone";
        post(AppNotification::UI::editorUndo);
        post(AppNotification::UI::mainMenuSegment, 1);
    }
}

TEST_F(ControllerLife, UndoButtonsFollowWhatCanBeUndoneAndRedone) {
    open(storedProject(1));
    EXPECT_FALSE(editor->undoAlpha) << "the editor starts them at 0.3 itself";
    post(AppNotification::UI::menuLayerLock, true);
    EXPECT_EQ(editor->undoAlpha, 1.0);
    EXPECT_EQ(editor->redoAlpha, 0.3);
    post(AppNotification::UI::editorUndo);
    EXPECT_EQ(editor->undoAlpha, 0.3);
    EXPECT_EQ(editor->redoAlpha, 1.0);
    post(AppNotification::UI::editorRedo);
    EXPECT_EQ(editor->undoAlpha, 1.0);
    EXPECT_EQ(editor->redoAlpha, 0.3);
}

} // namespace
