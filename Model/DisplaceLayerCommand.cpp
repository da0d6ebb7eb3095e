/*
 * Writes a displacement image into a layer through the shared LayerImageEdit routine. The
 * attribute type tells that routine how to read and write the layer's displacement image and how
 * to show it on the canvas node. An undo step then replays this same command with the id that
 * apply returned.
 */
#include "Model/DisplaceLayerCommand.h"

#include "Model/LayerImageEdit.h"

namespace {

struct DisplaceAttribute {
    static std::shared_ptr<const quorbel::graphics::Image> read(const LayerМО& layer) {
        return layer.displaceImage();
    }
    static void write(LayerМО& layer, const std::shared_ptr<const quorbel::graphics::Image>& image) {
        layer.setDisplaceImage(image);
    }
    static void showOnNode(CanvasHost& host, const std::optional<quorbel::foundation::UUID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) {
        host.setLayerDisplaceImage(id, image);
    }
    static constexpr EditControllerKind tool = EditControllerKind::displace;
};

} // namespace

void DisplaceLayerCommand::execute(bool alreadyOnCanvas) {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    // Apart from the layer, the value apply returns is the only state the undo closure keeps. The
    // undo passes alreadyOnCanvas as false.
    auto priorID =
        LayerImageEdit<DisplaceAttribute>::apply(controller, layer, image, imageID, alreadyOnCanvas);
    // With undo disabled, the edit still applies, but no step is kept and the buttons stay as they
    // are.
    if (controller.isUndoEnabled) {
        controller.undoManager->registerUndo(
            controller.shared_from_this(),
            [layer = layer, priorID](const std::shared_ptr<ProjectController>& target) {
                DisplaceLayerCommand(*target, layer, priorID).execute(false);
            });
        controller.updateUndoRedoButtons();
    }
}
