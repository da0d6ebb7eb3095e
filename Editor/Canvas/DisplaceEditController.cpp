#include "Editor/Canvas/DisplaceEditController.h"

#include "Editor/Canvas/BrushDisplaceGenerator.h"
#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/RenderDisplaceImage.h"

#include <cmath>

namespace {

// One unit in the last place below pi and 2 pi.
constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;

} // namespace

std::optional<DisplaceEditController::Mode> DisplaceEditController::modeFromRaw(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<Mode>(raw);
}

std::shared_ptr<DisplaceEditController>
DisplaceEditController::make(const std::shared_ptr<RenderDisplaceImage>& target) {
    if (!target) {
        return nullptr;
    }
    return std::shared_ptr<DisplaceEditController>(new DisplaceEditController(target));
}

DisplaceEditController::DisplaceEditController(const std::shared_ptr<RenderDisplaceImage>& target) {
    const float2 quad = target->size();
    brushGenerator =
        std::make_shared<BrushDisplaceGenerator>(target->context, target->displaceTexture, false,
                                                 float2{quad.x * generatorScale, quad.y * generatorScale});
    setTarget(target);
    target->displaceTextureProvider = brushGenerator;
    padBrushAddition = brushtip::padBrushAddition();
}

std::shared_ptr<KRImage> DisplaceEditController::makeBrush(Mode brushMode, double diameter) {
    auto node = target();
    const std::uint8_t grey = brushMode == Mode::erase ? 255 : 0;
    return brushtip::makeImage(node ? node->context : nullptr, brushtip::side(*this, diameter), grey, feather,
                               quorbel::graphics::SoftDiscExtent::blurred);
}

void DisplaceEditController::updateBrush() {
    brushGenerator->setBrush(makeBrush(mode, brushtip::diameter(size, padBrushAddition)));
    brushGenerator->strokeAlpha = opacity;
    brushGenerator->clear();
}

float3 DisplaceEditController::stampColor(float2 step, Mode mode, float opacity) {
    const float angle = std::atan2(step.x, step.y);
    return float3{(angle + kPi) / kTwoPi, mode == Mode::draw ? 1.0f : 0.0f, opacity};
}

void DisplaceEditController::addPoint(float2 point) {
    const float2 p{point.x * generatorScale, point.y * generatorScale};
    if (!previousPoint) {
        previousPoint = p;
        return;
    }
    const float spacing = brushtip::spacing(brushGenerator->brush().get());
    float2 from = *previousPoint;
    for (const float2& stamp : brushtip::stampsTowards(*previousPoint, p, spacing)) {
        brushGenerator->toRenderColors.push_back(
            stampColor(float2{stamp.x - from.x, stamp.y - from.y}, mode, opacity));
        brushGenerator->addStamp(stamp);
        from = stamp;
    }
}
