#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"

#include <memory>

class CanvasHost;
class ProjectController;

// Puts a layer that belongs to the project onto the canvas and into the layers panel: its node (built by
// the canvas host) at its place in the stacking order, its panel entry, and optionally the selection.
// Registers no undo step. Used by the loading of a project and by AddLayerCommand.
class AddLayerCanvasCommand {
public:
    AddLayerCanvasCommand(std::weak_ptr<ProjectController> projectController, std::shared_ptr<LayerМО> layer)
        : projectController(std::move(projectController)), layer(std::move(layer)) {}

    // Schedules buildRenderLayer as a main-queue task with the canvas host and the layer's image.
    void execute(bool select);

    // Builds the layer's node and panel entry, unless the layer has left the project meanwhile (an undo or
    // redo ran first) or is already on the canvas or in the panel: no node is drawn for a layer the store
    // no longer has, and no entry is made twice. The node's index counts only the layers below it that
    // have a node, so a layer without a picture never pushes an index past the canvas's nodes.
    static void buildRenderLayer(const std::shared_ptr<CanvasHost>& canvasHost,
                                 const std::shared_ptr<const quorbel::graphics::Image>& image,
                                 const std::shared_ptr<LayerМО>& layer, const AddLayerCanvasCommand& command,
                                 bool select);

    // The number of layers below `layer` (in the project's order) that have a node on the canvas.
    static long canvasIndex(const CanvasHost& canvasHost, const std::vector<std::shared_ptr<LayerМО>>& layers,
                            const std::shared_ptr<LayerМО>& layer);

    std::weak_ptr<ProjectController> projectController;
    std::shared_ptr<LayerМО> layer;
};
