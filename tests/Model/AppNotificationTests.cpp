// The application's notification names and its own centre, with synchronous, re-entrant delivery.
#include "Model/AppNotification.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quorbel::foundation::Notification;
using quorbel::foundation::NotificationCenter;

namespace {

// Each constant must equal its group's prefix followed by the event word, and each prefix is also
// checked on its own below.
TEST(ModelAppNotification, NamesAreTheGroupPrefixAndTheEventWord) {
    const std::pair<std::string, std::string> names[] = {
        {AppNotification::UI::mainMenuSegment, "AppNotification_UI_mainMenuSegment"},
        {AppNotification::UI::mainMenuPlayPause, "AppNotification_UI_mainMenuPlayPause"},
        {AppNotification::UI::animateValueChange, "AppNotification_UI_animateValueChange"},
        {AppNotification::UI::animateValueCommit, "AppNotification_UI_animateValueCommit"},
        {AppNotification::UI::mixValueChange, "AppNotification_UI_mixValueChange"},
        {AppNotification::UI::mixValueCommit, "AppNotification_UI_mixValueCommit"},
        {AppNotification::UI::mixClear, "AppNotification_UI_mixClear"},
        {AppNotification::UI::adjustmentValueChange, "AppNotification_UI_adjustmentValueChange"},
        {AppNotification::UI::adjustmentValueCommit, "AppNotification_UI_adjustmentValueCommit"},
        {AppNotification::UI::mainMenuLayers, "AppNotification_UI_mainMenuLayers"},
        {AppNotification::UI::menuLayersAdd, "AppNotification_UI_menuLayersAdd"},
        {AppNotification::UI::menuLayerSelect, "AppNotification_UI_menuLayerSelect"},
        {AppNotification::UI::menuLayerDelete, "AppNotification_UI_menuLayerDelete"},
        {AppNotification::UI::menuLayersOrder, "AppNotification_UI_menuLayersOrder"},
        {AppNotification::UI::menuLayerVisibility, "AppNotification_UI_menuLayerVisibility"},
        {AppNotification::UI::menuLayerLock, "AppNotification_UI_menuLayerLock"},
        {AppNotification::UI::menuLayerDuplicate, "AppNotification_UI_menuLayerDuplicate"},
        {AppNotification::UI::editorUndo, "AppNotification_UI_editorUndo"},
        {AppNotification::UI::editorRedo, "AppNotification_UI_editorRedo"},
        {AppNotification::Model::saveProject, "AppNotification_Model_saveProject"},
        {AppNotification::Model::willExit, "AppNotification_Model_willExit"},
        {AppNotification::Model::didSaveProject, "AppNotification_Model_didSaveProject"},
        {AppNotification::Model::undoDisabled, "AppNotification_Model_undoDisabled"},
        {AppNotification::Canvas::selectLayer, "AppNotification_Canvas_selectLayer"},
        {AppNotification::Canvas::endTransformation, "AppNotification_Canvas_endTransformation"},
        {AppNotification::Canvas::endDrawingDisplace, "AppNotification_Canvas_endDrawingDisplace"},
        {AppNotification::Canvas::endDrawingMask, "AppNotification_Canvas_endDrawingMask"},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(name, expected);
    }
    EXPECT_EQ(std::string(AppNotification::UI::prefix), "AppNotification_UI_");
    EXPECT_EQ(std::string(AppNotification::Model::prefix), "AppNotification_Model_");
    EXPECT_EQ(std::string(AppNotification::Canvas::prefix), "AppNotification_Canvas_");
}

// center() returns the same shared instance on every call, and it is not the default centre.
TEST(ModelAppNotification, TheCentreIsOneInstanceApartFromTheDefaultCentreAndDeliversInsideThePost) {
    auto center = AppNotification::center();
    ASSERT_TRUE(center);
    EXPECT_EQ(center, AppNotification::center());
    EXPECT_NE(center, NotificationCenter::defaultCenter());

    std::vector<std::string> heard;
    auto onCentre = center->addObserver(AppNotification::UI::editorUndo,
                                        [&](const Notification& n) { heard.push_back("app " + n.name); });
    auto onDefault = NotificationCenter::defaultCenter()->addObserver(
        AppNotification::UI::editorUndo,
        [&](const Notification& n) { heard.push_back("default " + n.name); });
    // Only the observer on the app centre hears the post, and it runs before post returns, since
    // heard is checked right after.
    center->post(AppNotification::UI::editorUndo);
    EXPECT_EQ(heard, std::vector<std::string>{"app AppNotification_UI_editorUndo"});
    // The tokens from addObserver unregister the closures, so later posts can't reach lambdas that
    // capture this test's dead locals.
    center->removeObserver(onCentre);
    NotificationCenter::defaultCenter()->removeObserver(onDefault);
}

// An observer that, while being delivered a name, posts another one and lets go of itself.
class SelfReleasingObserver {
public:
    // Keeps a reference to the test's log, which must outlive the observer.
    explicit SelfReleasingObserver(std::vector<std::string>& log) : log(log) {}
    // Unregisters by its own pointer, so no later post reaches the destroyed object.
    ~SelfReleasingObserver() {
        AppNotification::center()->removeObserver(this);
        log.push_back("destroyed");
    }
    // Posting from inside a delivery exercises re-entrant delivery.
    void onSave(const Notification&) {
        log.push_back("save");
        AppNotification::center()->post(AppNotification::Model::didSaveProject);
        log.push_back("after post");
    }
    std::vector<std::string>& log;
};

TEST(ModelAppNotification, AnObserverMayPostAndBeReleasedWhileItIsBeingDelivered) {
    auto center = AppNotification::center();
    std::vector<std::string> log;
    auto observer = std::make_shared<SelfReleasingObserver>(log);
    // Registered as a shared_ptr with a member function pointer, the form the destructor then
    // removes by pointer.
    center->addObserver(observer, &SelfReleasingObserver::onSave, AppNotification::Model::saveProject);
    // The owner lets the observer go when the nested post arrives, as the shell drops the controller.
    auto releaser = center->addObserver(AppNotification::Model::didSaveProject, [&](const Notification&) {
        log.push_back("did save");
        observer.reset();
    });

    center->post(AppNotification::Model::saveProject);
    // The nested post delivers "did save" before onSave goes on. observer.reset() drops the test's
    // owner there, yet "destroyed" comes only after "after post", so the observer has to stay
    // alive until its own delivery returns.
    EXPECT_EQ(log, (std::vector<std::string>{"save", "did save", "after post", "destroyed"}));

    log.clear();
    center->post(AppNotification::Model::saveProject);
    // The destroyed observer no longer gets saveProject, so nothing posts didSaveProject and the
    // releaser stays silent too.
    EXPECT_TRUE(log.empty());
    center->removeObserver(releaser);
}

} // namespace
