#include "App/ViewController.h"

#include "Editor/EditorViewController.h"
#include "HomeProjects/HomeProjectsViewController.h"
#include "HomeProjects/ProjectsStoreHost.h"
#include "Model/Hosts/AppShell.h"
#include "Model/ImageCache.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gpu/CapabilityProbe.h"
#include "platform/ui/containers/AlertController.h"

using namespace quorbel;

std::shared_ptr<ViewController> ViewController::make() {
    return std::shared_ptr<ViewController>(new ViewController());
}

std::shared_ptr<ProjectМО>
ViewController::projectToReopen(const std::vector<std::shared_ptr<ProjectМО>>& projects,
                                const std::string& uuidString) {
    for (const auto& project : projects) {
        auto id = project->id();
        if (id && id->uuidString() == uuidString)
            return project;
    }
    return nullptr;
}

void ViewController::viewDidLoad() {
    ImageCache::clear();
    auto stored = foundation::UserDefaults::standard()->string(AppShell::opendProjectUUIDKey);
    auto host = ProjectsStoreHost::current();
    if (stored && host) {
        std::optional<store::StoreError> error;
        auto projects = host->persistentContainer()->viewContext()->fetchObjects<ProjectМО>(
            ProjectМО::fetchRequest(), &error);
        if (!error) {
            if (auto project = projectToReopen(projects, *stored)) {
                reopenProject(project);
                return;
            }
        }
    }
    embedNewBrowser();
}

void ViewController::viewDidAppear(bool) {
    if (gpu::CapabilityProbe::meetsAppRequirements())
        return;
    auto alert = ui::AlertController::make(
        "Not supported",
        "Your device's harware doesn't meet the minimum system requirements for the app to run.",
        ui::AlertControllerStyle::alert);
    present(alert, true);
}

void ViewController::embed(const std::shared_ptr<ui::ViewController>& child) {
    auto self = shared_from_this();
    child->willMove(self);
    addChild(child);
    child->view()->setFrame(view()->bounds());
    // The screen fills the root and follows it when the window is resized.
    child->view()->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth |
                                       ui::AutoresizingMask::flexibleHeight);
    view()->addSubview(child->view());
    child->didMove(self);
}

void ViewController::remove(const std::shared_ptr<ui::ViewController>& child) {
    child->willMove(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    child->didMove(nullptr);
}

void ViewController::embedNewBrowser() {
    auto browser = HomeProjectsViewController::make();
    browser->delegate = std::static_pointer_cast<ViewController>(shared_from_this());
    embed(browser);
}

std::shared_ptr<ui::ViewController> ViewController::currentBrowser() const {
    for (const auto& child : children())
        if (std::dynamic_pointer_cast<HomeProjectsViewController>(child))
            return child;
    return nullptr;
}

std::shared_ptr<ui::ViewController> ViewController::openEditor(std::shared_ptr<ProjectModel> model) {
    auto editor = EditorViewController::make();
    editor->delegate = std::static_pointer_cast<ViewController>(shared_from_this());
    embed(editor);
    projectController = ProjectController::make(std::move(model), editor);
    return editor;
}

void ViewController::closeProject(EditorViewController& editor) {
    projectController.reset();
    if (auto host = ProjectsStoreHost::current())
        host->persistentContainer()->viewContext()->reset();
    embedNewBrowser();
    view()->addSubview(editor.view());
    ImageCache::clear();
}

void ViewController::prepareBackgroundSave() {
    if (projectController)
        projectController->prepareBackgroundSave();
}

void ViewController::openProject(HomeProjectsViewController& from,
                                 const std::shared_ptr<ProjectМО>& project) {
    auto host = ProjectsStoreHost::current();
    if (!host)
        return;
    auto editor = openEditor(std::make_shared<ProjectModel>(host->persistentContainer(), project));
    if (!editor)
        return;
    auto browser = std::static_pointer_cast<ui::ViewController>(from.shared_from_this());
    auto editorView = editor->view();
    editorView->setTransform(ui::AffineTransform::translation(0, view()->bounds().size.height));
    ui::View::animate(
        0.3, 0, ui::AnimationOptions{},
        [editorView] { editorView->setTransform(ui::AffineTransform::identity()); },
        [browser](bool) { remove(browser); });
}

void ViewController::reopenProject(const std::shared_ptr<ProjectМО>& project) {
    if (auto host = ProjectsStoreHost::current())
        (void)openEditor(std::make_shared<ProjectModel>(host->persistentContainer(), project));
}

void ViewController::createProject(HomeProjectsViewController& from,
                                   std::shared_ptr<const graphics::Image> image,
                                   const std::optional<CropModel::Crop>& crop, double width, double height) {
    auto host = ProjectsStoreHost::current();
    if (!crop || !host)
        return;
    remove(std::static_pointer_cast<ui::ViewController>(from.shared_from_this()));
    (void)openEditor(std::make_shared<ProjectModel>(host->persistentContainer(), crop->template_,
                                                    std::move(image), width, height));
}
