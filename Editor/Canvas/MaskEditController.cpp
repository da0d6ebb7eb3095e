#include "Editor/Canvas/MaskEditController.h"

#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"

std::optional<MaskEditController::Mode> MaskEditController::modeFromRaw(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<Mode>(raw);
}

std::shared_ptr<MaskEditController>
MaskEditController::make(const std::shared_ptr<RenderDisplaceImage>& target) {
    if (!target) {
        return nullptr;
    }
    return std::shared_ptr<MaskEditController>(new MaskEditController(target));
}

MaskEditController::MaskEditController(const std::shared_ptr<RenderDisplaceImage>& target) {
    const float2 quad = target->size();
    brushGenerator =
        std::make_shared<BrushStrokeGenerator>(target->context, target->maskTexture, false,
                                               float2{quad.x * generatorScale, quad.y * generatorScale});
    setTarget(target);
    target->maskTextureProvider = brushGenerator;
    padBrushAddition = brushtip::padBrushAddition();
}

std::shared_ptr<KRImage> MaskEditController::makeBrush(Mode brushMode, double diameter) {
    auto node = target();
    const std::uint8_t grey = brushMode == Mode::fill ? 255 : 0;
    return brushtip::makeImage(node ? node->context : nullptr, brushtip::side(*this, diameter), grey, feather,
                               quorbel::graphics::SoftDiscExtent::scaled);
}

void MaskEditController::updateBrush() {
    brushGenerator->setBrush(makeBrush(mode, brushtip::diameter(size, padBrushAddition)));
    brushGenerator->strokeAlpha = opacity;
    brushGenerator->clear();
}

void MaskEditController::addPoint(float2 point) {
    const float2 p{point.x * generatorScale, point.y * generatorScale};
    if (!previousPoint) {
        brushGenerator->addStamp(p);
        previousPoint = p;
        return;
    }
    const float spacing = brushtip::spacing(brushGenerator->brush().get());
    for (const float2& stamp : brushtip::stampsTowards(*previousPoint, p, spacing)) {
        brushGenerator->addStamp(stamp);
    }
}
