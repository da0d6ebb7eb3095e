#include "App/AppDelegate.h"

#include <cstdio>

#include "App/AppLayerImageSources.h"
#include "App/EditorTutorialsSheet.h"
#include "App/LeftoverFiles.h"
#include "App/SupportDetailsViewController.h"
#include "App/Utils.h"
#include "App/ViewController.h"
#include "Editor/Export/VideoGenerator.h"
#include "Editor/Layers/LayerMemoryGuard.h"
#include "Model/Hosts/AppShell.h"
#include "Model/ProjectController.h"
#include "Model/UIImageTransformer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AnalyticsPlatform.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/EventLog.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/SocialLaunchHook.h"
#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/services/helpdesk/HelpDeskProvider.h"
#include "platform/store/ValueTransformer.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/web/WebView.h"

using namespace quorbel;

AppDelegate::LaunchClients AppDelegate::LaunchClients::standard() {
    LaunchClients clients;
    clients.initializeHelpDesk = [] {
        namespace hd = services::helpdesk;
        hd::HelpDeskCore::initialize(services::serviceSetting("HELPDESK_APP_ID"),
                                     services::serviceSetting("HELPDESK_CLIENT_ID"),
                                     services::serviceSetting("HELPDESK_URL"));
        hd::HelpDeskProvider::initialize(hd::HelpDeskCore::instance());
    };
    clients.startAnalyticsSession = [] {
        services::AnalyticsService::shared().startSession(services::serviceSetting("ANALYTICS_KEY"),
                                                          {.crashReporting = true});
    };
    clients.configureAnalyticsPlatform = [] { services::AnalyticsPlatform::shared().configure(); };
    clients.socialLaunchHook = [](const std::optional<std::map<std::string, std::string>>& options) {
        (void)services::SocialLaunchHook::shared().applicationDidFinishLaunching(options);
    };
    return clients;
}

std::shared_ptr<AppDelegate> AppDelegate::make(Options options) {
    auto delegate = std::shared_ptr<AppDelegate>(new AppDelegate(std::move(options)));
    ProjectsStoreHost::setCurrent(delegate);
    EditorTutorialsSheet::installForEditors();
    LayerImageSources::shared() = AppLayerImageSources::make();
    LayerMemoryGuard::usedMemory = &Utils::usedMemory;
    services::HelpDeskEntry::setHandler(&SupportDetailsViewController::presentHelpDesk);
    return delegate;
}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

bool AppDelegate::didFinishLaunching(ui::Application&) {
    removeLeftoverFiles(foundation::paths::temporaryDirectory());
    store::ValueTransformer::setValueTransformer(std::make_shared<UIImageTransformer>(),
                                                 UIImageTransformer::name);
    const auto& clients = options_.clients;
    if (clients.initializeHelpDesk)
        clients.initializeHelpDesk();
    if (clients.startAnalyticsSession)
        clients.startAnalyticsSession();
    if (clients.configureAnalyticsPlatform)
        clients.configureAnalyticsPlatform();
    if (clients.socialLaunchHook)
        clients.socialLaunchHook(std::nullopt);

    // A store that cannot be opened ends the start before a window shows.
    (void)persistentContainer();

    // What the phone's main storyboard does: the window with the root controller as its initial scene.
    window_ = ui::Window::make(options_.window);
    if (!options_.window.headless && window_->isHeadless()) {
        // No message window on a display that could not be reached.
        startFailure_ = StartRefusal::noWindow(window_->openFailure(), !window_->displayUnreachable());
        window_.reset();
        return false;
    }
    auto root = options_.makeRootViewController ? options_.makeRootViewController() : ViewController::make();
    window_->setRootViewController(root);
    return true;
}

bool AppDelegate::openURL(ui::Application&, const std::string& url) {
    foundation::console::print("OPEN URL");
    foundation::console::print(url);
    return true;
}

void AppDelegate::didEnterBackground(ui::Application&) {
    if (auto root =
            std::dynamic_pointer_cast<ViewController>(window_ ? window_->rootViewController() : nullptr))
        root->prepareBackgroundSave();
    saveContext();
}

void AppDelegate::willTerminate(ui::Application&) {
    VideoGenerator::cancelAll();
    // A new project whose saves all failed is not in the store: the next start must not look for it.
    auto root = std::dynamic_pointer_cast<ViewController>(window_ ? window_->rootViewController() : nullptr);
    if (root && root->projectController && root->projectController->model->projectMO->isInserted())
        foundation::UserDefaults::standard()->removeObject(AppShell::opendProjectUUIDKey);
}

bool AppDelegate::shouldTerminate(ui::Application&) {
    if (quitWithoutSaving_ || !container_ || !container_->viewContext()->hasChanges())
        return true;
    // A screen on its way out (the crop screen sliding away as the editor opens) cannot show the question:
    // it goes on the one below, after the dismissal.
    auto top = window_ ? window_->rootViewController() : nullptr;
    while (top && top->presentedViewController() && !top->presentedViewController()->isBeingDismissed())
        top = top->presentedViewController();
    if (!top)
        return true;
    // One question at a time: a second close while it is shown only keeps the window.
    if (std::dynamic_pointer_cast<ui::AlertController>(top))
        return false;
    auto alert = ui::AlertController::make(
        foundation::localized("Error"),
        foundation::localized("There was an error saving the project. Do you wish to continue closing the "
                              "editor and lose all the changes?"),
        ui::AlertControllerStyle::alert);
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::cancel, [](auto&) {}));
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    alert->addAction(ui::AlertAction::make("Yes", ui::AlertActionStyle::destructive, [weak](auto&) {
        if (auto self = weak.lock()) {
            self->quitWithoutSaving_ = true;
            ui::Application::shared().terminate();
        }
    }));
    top->present(alert, true);
    return false;
}

int AppDelegate::statusAfterSignal(ui::Application&) {
    if (quitWithoutSaving_ || !container_ || !container_->viewContext()->hasChanges())
        return 0;
    std::fprintf(stderr, "quorbel: the changes to the open project could not be stored: %s\n",
                 lastSaveFailure_.value_or("they were never saved").c_str());
    return kChangesNotStoredStatus;
}

void AppDelegate::tearDown(ui::Application&) {
    if (!window_)
        return;
    // A page still loading in a screen someone else holds ends now, while the window is there.
    web::WebView::stopAllEngines();
    window_->setRootViewController(nullptr);
    // Presented screens (a web page among them) go while the window can still show them, the topmost
    // first. Each removal shortens the window's list of subviews, so the walk is over a copy of it.
    const auto screens = window_->subviews();
    for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
        (*screen)->removeFromSuperview();
    window_.reset();
}

const std::shared_ptr<store::PersistentContainer>& AppDelegate::persistentContainer() {
    if (!container_) {
        auto container = ProjectsStore::makeContainer();
        if (options_.storeURL && !container->persistentStoreDescriptions().empty())
            container->persistentStoreDescriptions().front().url = *options_.storeURL;
        (void)ProjectsStore::loadStores(*container, options_.onStoreError);
        container_ = std::move(container);
    }
    return container_;
}

void AppDelegate::saveContext() {
    const auto& context = persistentContainer()->viewContext();
    if (!context->hasChanges())
        return;
    if (auto error = context->save()) {
        foundation::console::print(ProjectsStore::unresolvedErrorLine(*error));
        lastSaveFailure_ = StoreFailure::describe(*error).saveReason();
    } else {
        lastSaveFailure_.reset();
    }
}
