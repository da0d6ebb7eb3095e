#pragma once

#include <memory>
#include <optional>

#include "Model/CropModel.h"
#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"

class HomeProjectsViewController;

// The root controller's side of the browser: open a stored project, or create one from a crop result.
class HomeProjectsViewControllerDelegate {
public:
    virtual ~HomeProjectsViewControllerDelegate() = default;
    virtual void openProject(HomeProjectsViewController& from, const std::shared_ptr<ProjectМО>& project) = 0;
    virtual void createProject(HomeProjectsViewController& from,
                               std::shared_ptr<const quorbel::graphics::Image> image,
                               const std::optional<CropModel::Crop>& crop, double width, double height) = 0;
};
