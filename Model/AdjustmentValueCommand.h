#pragma once

#include "Model/MenuViewModel.h"
#include "platform/foundation/UUID.h"

#include <memory>
#include <optional>

class ProjectController;

// Carries the Adjust menu's values (hue, saturation, contrast, brightness, opacity, blending) to a layer.
// preview shows them through the adjustment tool only; execute stores them, shows them on the node and in
// the Adjust menu, and registers one undo step back to the values stored before.
class AdjustmentValueCommand {
public:
    AdjustmentValueCommand(ProjectController& projectController,
                           std::optional<quorbel::foundation::UUID> layerID,
                           std::shared_ptr<MenuViewModel> viewModel)
        : projectController(projectController), viewModel(std::move(viewModel)), layerID(layerID) {}

    void preview();
    void execute();

    ProjectController& projectController;
    // Shared with the Adjust menu that posted it, or owned by the undo action that made this command.
    std::shared_ptr<MenuViewModel> viewModel;
    std::optional<quorbel::foundation::UUID> layerID;
};
