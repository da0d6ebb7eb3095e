/*
 * Stores a mask image into a layer through LayerImageEdit and records the change for undo. The
 * attribute reads and writes the layer's mask, shows it on the layer's canvas node and names the
 * mask tool. execute applies the image and then registers an undo step that reruns the command
 * with the ID that apply returned.
 */
#include "Model/MaskLayerCommand.h"

#include "Model/LayerImageEdit.h"

namespace {

struct MaskAttribute {
    static std::shared_ptr<const quorbel::graphics::Image> read(const LayerМО& layer) {
        return layer.maskImage();
    }
    static void write(LayerМО& layer, const std::shared_ptr<const quorbel::graphics::Image>& image) {
        layer.setMaskImage(image);
    }
    static void showOnNode(CanvasHost& host, const std::optional<quorbel::foundation::UUID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) {
        host.setLayerMaskImage(id, image);
    }
    static constexpr EditControllerKind tool = EditControllerKind::mask;
};

} // namespace

void MaskLayerCommand::execute(bool alreadyOnCanvas) {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    // apply returns the ID from before this change. The undo closure captures that ID together
    // with the layer, and its rerun passes false as alreadyOnCanvas.
    auto priorID = LayerImageEdit<MaskAttribute>::apply(controller, layer, image, imageID, alreadyOnCanvas);
    // With undo disabled, nothing is registered and the undo buttons are not refreshed.
    if (controller.isUndoEnabled) {
        controller.undoManager->registerUndo(
            controller.shared_from_this(),
            [layer = layer, priorID](const std::shared_ptr<ProjectController>& target) {
                MaskLayerCommand(*target, layer, priorID).execute(false);
            });
        controller.updateUndoRedoButtons();
    }
}
