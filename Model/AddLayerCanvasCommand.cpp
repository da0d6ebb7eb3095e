/*
 * Places an existing project layer on the canvas and in the layers panel from a main-queue task,
 * checking on arrival that the controller still exists and still owns the layer. execute holds the
 * controller and canvas host only weakly while the task waits, and the task carries a copy of the
 * command. buildRenderLayer then reads the model's layer order, and canvasIndex turns it into a
 * position among nodes already built.
 */
#include "Model/AddLayerCanvasCommand.h"

#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/ProjectController.h"
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>

namespace {

// A layer counts as part of the project only if it has an order record and that record points to
// this controller's project object.
bool belongsToProject(const LayerМО& layer, const ProjectController& controller) {
    auto record = layer.layerOrder();
    return record && record->project() == controller.model->projectMO;
}

} // namespace

void AddLayerCanvasCommand::execute(bool select) {
    auto controller = projectController.lock();
    if (!layer || !controller) {
        return;
    }
    std::weak_ptr<CanvasHost> canvasHost = controller->canvasHost();
    quorbel::foundation::DispatchQueue::main()->async(
        [canvasHost, image = layer->image(), command = *this, select] {
            buildRenderLayer(canvasHost.lock(), image, command.layer, command, select);
        });
}

void AddLayerCanvasCommand::buildRenderLayer(const std::shared_ptr<CanvasHost>& canvasHost,
                                             const std::shared_ptr<const quorbel::graphics::Image>& image,
                                             const std::shared_ptr<LayerМО>& layer,
                                             const AddLayerCanvasCommand& command, bool select) {
    auto controller = command.projectController.lock();
    auto id = layer ? layer->id() : std::nullopt;
    if (!controller || !id || !belongsToProject(*layer, *controller)) {
        return;
    }
    // With no host, node building is skipped, but the panel and selection steps below still run.
    if (canvasHost && !canvasHost->hasLayerModel(*id)) {
        canvasHost->buildRenderLayer(image, layer);
        auto layers = controller->model->layers();
        // moveLayer is called only when the model's order lists the layer; otherwise the node
        // keeps the place buildRenderLayer gave it.
        if (std::find(layers.begin(), layers.end(), layer) != layers.end()) {
            canvasHost->moveLayer(id, canvasIndex(*canvasHost, layers, layer));
        }
    }
    auto panel = controller->layersPanel();
    if (panel && !controller->layersPanelEntry(id)) {
        panel->addLayer(image, *id, layer->visible(), layer->locked(), layer->layerOrder()->order());
    }
    if (select) {
        controller->selectLayer(id);
    }
}

long AddLayerCanvasCommand::canvasIndex(const CanvasHost& canvasHost,
                                        const std::vector<std::shared_ptr<LayerМО>>& layers,
                                        const std::shared_ptr<LayerМО>& layer) {
    // Example: order [A, B, C] with B lacking a node gives 1 for C. If layer is not in the list,
    // every layer with a node is counted.
    long index = 0;
    for (const auto& below : layers) {
        if (below == layer) {
            break;
        }
        auto id = below->id();
        if (id && canvasHost.hasLayerModel(*id)) {
            ++index;
        }
    }
    return index;
}
