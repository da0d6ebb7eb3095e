/*
 * Creates the mask tool and turns each touch point into brush stamps on the generator it installs
 * on the node.
 */
#include "Editor/Canvas/MaskEditController.h"

std::shared_ptr<MaskEditController>
MaskEditController::make(const std::shared_ptr<RenderDisplaceImage>& target) {
    if (!target) {
        return nullptr;
    }
    // Built with new because the constructor is protected.
    return std::shared_ptr<MaskEditController>(new MaskEditController(target));
}

MaskEditController::MaskEditController(const std::shared_ptr<RenderDisplaceImage>& target)
    : BrushEditController(target, target->maskTexture) {
    // From here on the node takes its mask from this generator.
    target->maskTextureProvider = brushGenerator;
}

std::shared_ptr<KRImage> MaskEditController::makeBrush(Mode brushMode, double diameter) {
    return makeDisc(diameter, brushMode == Mode::fill ? 255 : 0, quorbel::graphics::SoftDiscExtent::scaled);
}

void MaskEditController::addPoint(float2 point) {
    const float2 p = generatorPoint(point);
    // A stroke's first point stamps once and becomes the start; later points are stamped at the
    // brush spacing from it.
    if (!previousPoint) {
        brushGenerator->addStamp(p);
        previousPoint = p;
        return;
    }
    for (const float2& stamp : brushtip::stampsTowards(*previousPoint, p, stampSpacing())) {
        brushGenerator->addStamp(stamp);
    }
}
