#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HomeProjects/HomeProjectsViewControllerDelegate.h"
#include "platform/ui/ViewController.h"

class ProjectModel;
class HomeProjectsViewController;

// The root controller: holds either the projects browser or the editor as its one full-size child and swaps
// them; reopens the project that was open when the app last stopped; refuses a GPU the app cannot use.
class ViewController : public quorbel::ui::ViewController, public HomeProjectsViewControllerDelegate {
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
    // Starts an editor session on `model` (embedded on top) and returns the editor's controller.
    virtual std::shared_ptr<quorbel::ui::ViewController> openEditor(std::shared_ptr<ProjectModel> model);
};
