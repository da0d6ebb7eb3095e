#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "App/StartRefusal.h"
#include "HomeProjects/ProjectsStoreHost.h"
#include "Model/ProjectsDataModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

// The application's delegate: starts the outside clients at launch, owns the "Projects" container for the
// life of the process, and saves the view context when the app goes to the background (a closed window
// goes to the background first, so nothing pending is lost), once the open editor session has put its
// ended strokes, preview and last-update date into the project.
class AppDelegate : public quorbel::ui::ApplicationDelegate,
                    public ProjectsStoreHost,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // The launch steps after the transformer registration, in order. Defaults call the real clients; tests
    // replace them with recorders.
    struct LaunchClients {
        std::function<void()> initializeHelpDesk;    // core, then provider with the core's shared instance
        std::function<void()> startAnalyticsSession; // analytics service, crash reporting on
        std::function<void()> configureAnalyticsPlatform;
        std::function<void(const std::optional<std::map<std::string, std::string>>&)> socialLaunchHook;
        static LaunchClients standard();
    };
    struct Options {
        quorbel::ui::WindowOptions window;
        LaunchClients clients = LaunchClients::standard();
        // Where the store's file lives; the default location when unset.
        std::optional<std::filesystem::path> storeURL;
        // Runs when the store cannot be loaded (at launch, before the window opens); the default writes the
        // error line and exits with status 1.
        ProjectsStore::FatalErrorHandler onStoreError = ProjectsStore::exitOnStoreError;
        // Makes the root controller the window shows; the app's own when unset.
        std::function<std::shared_ptr<quorbel::ui::ViewController>()> makeRootViewController;
    };

    // Also installs the delegate as the store host of the screens and the help-desk entry flow.
    static std::shared_ptr<AppDelegate> make(Options options);
    static std::shared_ptr<AppDelegate> make() { return make(Options()); }
    // The application's delegate cast to AppDelegate; nothing when it is another kind.
    static std::shared_ptr<AppDelegate> shared();

    // Loads the store, starts the clients and opens the window. A desktop window that cannot be opened
    // ends the launch (startFailure() says why): the app never runs windowless unless asked.
    bool didFinishLaunching(quorbel::ui::Application& application) override;
    bool openURL(quorbel::ui::Application& application, const std::string& url) override;
    void didEnterBackground(quorbel::ui::Application& application) override;
    // Stops a running export and removes its files before the app's GPU objects go; a project the store
    // does not hold is no longer named for reopening.
    void willTerminate(quorbel::ui::Application& application) override;
    // Changes the background save could not store keep the app running: the person is asked, as the
    // editor's Close asks, whether to quit and lose them.
    bool shouldTerminate(quorbel::ui::Application& application) override;
    // Nobody can be asked at a signal: changes the final save could not store are named on standard error
    // and the process ends with kChangesNotStoredStatus.
    int statusAfterSignal(quorbel::ui::Application& application) override;
    static constexpr int kChangesNotStoredStatus = 6;
    // The screens first, then the window with its swapchain and desktop window.
    void tearDown(quorbel::ui::Application& application) override;
    std::shared_ptr<quorbel::ui::Window> window() const override { return window_; }
    // Why the launch could not go on; none when it did.
    const std::optional<StartRefusal>& startFailure() const { return startFailure_; }

    // Created, loaded and kept on first read.
    const std::shared_ptr<quorbel::store::PersistentContainer>& persistentContainer() override;
    bool hasLoadedContainer() const { return container_ != nullptr; }
    // Saves the view context when it has changes; a failure is logged and the changes stay pending.
    void saveContext() override;
    // Why the last save did not store the changes; none once one has.
    const std::optional<std::string>& lastSaveFailure() const { return lastSaveFailure_; }

protected:
    explicit AppDelegate(Options options);

private:
    Options options_;
    std::shared_ptr<quorbel::ui::Window> window_;
    std::shared_ptr<quorbel::store::PersistentContainer> container_;
    // The person chose to quit without the changes that could not be saved.
    bool quitWithoutSaving_ = false;
    std::optional<std::string> lastSaveFailure_;
    std::optional<StartRefusal> startFailure_;
};
