/*
 * A brush tool that paints a layer's displace texture. The constructor makes the node's displace
 * texture provider the tool's brush generator. Each stamp's colour encodes the stroke's direction
 * at that stamp, whether the tool draws or erases, and the opacity.
 */
#include "Editor/Canvas/DisplaceEditController.h"

#include <cmath>

namespace {

// One unit in the last place below pi and 2 pi.
constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;

} // namespace

std::shared_ptr<DisplaceEditController>
DisplaceEditController::make(const std::shared_ptr<RenderDisplaceImage>& target) {
    if (!target) {
        return nullptr;
    }
    return std::shared_ptr<DisplaceEditController>(new DisplaceEditController(target));
}

DisplaceEditController::DisplaceEditController(const std::shared_ptr<RenderDisplaceImage>& target)
    : BrushEditController(target, target->displaceTexture) {
    target->displaceTextureProvider = brushGenerator;
}

std::shared_ptr<KRImage> DisplaceEditController::makeBrush(Mode brushMode, double diameter) {
    // Erase uses a soft disc of value 255, draw one of value 0.
    return makeDisc(diameter, brushMode == Mode::erase ? 255 : 0, quorbel::graphics::SoftDiscExtent::blurred);
}

float3 DisplaceEditController::stampColor(float2 step, Mode mode, float opacity) {
    // atan2 lies in [−π, π], so (angle + π) / 2π lies in [0, 1]. Example: a step of (0, 1) gives
    // angle 0, so 0.5.
    const float angle = std::atan2(step.x, step.y);
    return float3{(angle + kPi) / kTwoPi, mode == Mode::draw ? 1.0f : 0.0f, opacity};
}

void DisplaceEditController::addPoint(float2 point) {
    const float2 p = generatorPoint(point);
    // A stroke's first point only sets the start; stamps begin with the second point.
    if (!previousPoint) {
        previousPoint = p;
        return;
    }
    float2 from = *previousPoint;
    // Each stamp's direction is measured from the stamp before it, or from the previous point for
    // the first stamp.
    for (const float2& stamp : brushtip::stampsTowards(*previousPoint, p, stampSpacing())) {
        brushGenerator->toRenderColors.push_back(
            stampColor(float2{stamp.x - from.x, stamp.y - from.y}, mode, opacity));
        brushGenerator->addStamp(stamp);
        from = stamp;
    }
}
