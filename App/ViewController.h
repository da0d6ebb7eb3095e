#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Editor/EditorViewControllerDelegate.h"
#include "HomeProjects/HomeProjectsViewControllerDelegate.h"
#include "platform/ui/ViewController.h"

class ProjectModel;
class ProjectController;
class HomeProjectsViewController;

// The root controller: holds either the projects browser or the editor as its one full-size child and swaps
// them; reopens the project that was open when the app last stopped; refuses a GPU the app cannot use.
class ViewController : public quorbel::ui::ViewController,
                       public HomeProjectsViewControllerDelegate,
                       public EditorViewControllerDelegate {
public:
    static std::shared_ptr<ViewController> make();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }

    void openProject(HomeProjectsViewController& from, const std::shared_ptr<ProjectМО>& project) override;
    // Ignored without a crop entry (the crop screen always hands one over).
    void createProject(HomeProjectsViewController& from,
                       std::shared_ptr<const quorbel::graphics::Image> image,
                       const std::optional<CropModel::Crop>& crop, double width, double height) override;
    virtual void reopenProject(const std::shared_ptr<ProjectМО>& project);
    // The editor has saved on close: the session ends, the context is reset, a new browser goes under the
    // editor (which slides itself out) and the undo folder is emptied.
    void closeProject(EditorViewController& editor) override;
    // Before the app saves the view context on entering the background: the open session's strokes, preview
    // and last-update date are put into the project (nothing while the browser is shown).
    void prepareBackgroundSave();

    // The controller of the open editor session; none while the browser is shown.
    std::shared_ptr<ProjectController> projectController;

    // The stored project whose id matches `uuidString`, first in fetch order; projects without an id are
    // skipped.
    static std::shared_ptr<ProjectМО> projectToReopen(const std::vector<std::shared_ptr<ProjectМО>>& projects,
                                                      const std::string& uuidString);

protected:
    ViewController() = default;

    // The five embedding steps: will move, add child, frame = root bounds, top-most subview, did move.
    void embed(const std::shared_ptr<quorbel::ui::ViewController>& child);
    // The four removal steps: will move to none, view removed, removed from parent, did move to none.
    static void remove(const std::shared_ptr<quorbel::ui::ViewController>& child);
    void embedNewBrowser();
    std::shared_ptr<quorbel::ui::ViewController> currentBrowser() const;
    // Starts an editor session on `model`: a new editor embedded on top, then its project controller.
    std::shared_ptr<quorbel::ui::ViewController> openEditor(std::shared_ptr<ProjectModel> model);
};
