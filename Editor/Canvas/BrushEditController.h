#pragma once

#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/LayerEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/KRMath.h"

#include <cstdint>
#include <memory>
#include <optional>

class KRImage;

// What the mask and displacement tools share: the brush fields the layer settings write, a stroke generator
// at half the layer's resolution that starts from the node's current texture, and the stroke's first steps.
// A stroke runs updateBrush, addPoint for every movement, then the host's end of stroke. `ModeType` has the
// raw values 0, 1 and unknown 2.
template <class Generator, class ModeType> class BrushEditController : public LayerEditController {
public:
    using Mode = ModeType;

    // Any raw value other than 0, 1 and 2 gives no mode.
    static std::optional<Mode> modeFromRaw(int raw) {
        if (raw < 0 || raw > 2) {
            return std::nullopt;
        }
        return static_cast<Mode>(raw);
    }

    // Brush size, a position 0...1.
    float size = 0;
    // Added to the base diameter of 200 points: 100 on a pad.
    float padBrushAddition = 0;
    float feather = 0;
    // The weight of a stroke.
    float opacity = 1.0f;
    Mode mode = Mode::unknown;
    bool isModeChanged = true;
    std::shared_ptr<Generator> brushGenerator;
    // The last stamped point of the current stroke in generator pixels; none between strokes.
    std::optional<float2> previousPoint;
    float generatorScale = brushtip::kGeneratorScale;

    // The brush image for a diameter in screen points.
    virtual std::shared_ptr<KRImage> makeBrush(Mode brushMode, double diameter) = 0;

    // Builds the brush from the current fields; the generator's next render starts the stroke empty.
    virtual void updateBrush() {
        brushGenerator->setBrush(makeBrush(mode, brushtip::diameter(size, padBrushAddition)));
        brushGenerator->strokeAlpha = opacity;
        brushGenerator->clear();
    }

    // A point in the target node's own pixels.
    virtual void addPoint(float2 point) = 0;

protected:
    BrushEditController(const std::shared_ptr<RenderDisplaceImage>& target,
                        std::shared_ptr<quorbel::gpu::Texture> initialTexture) {
        const float2 quad = target->size();
        brushGenerator =
            std::make_shared<Generator>(target->context, std::move(initialTexture), false,
                                        float2{quad.x * generatorScale, quad.y * generatorScale});
        setTarget(target);
        padBrushAddition = brushtip::padBrushAddition();
    }

    // The soft disc of `grey` for the diameter, drawn for the target's context.
    std::shared_ptr<KRImage> makeDisc(double diameter, std::uint8_t grey,
                                      quorbel::graphics::SoftDiscExtent extent) {
        auto node = target();
        return brushtip::makeImage(node ? node->context : nullptr, brushtip::side(*this, diameter), grey,
                                   feather, extent);
    }

    float2 generatorPoint(float2 point) const {
        return float2{point.x * generatorScale, point.y * generatorScale};
    }

    float stampSpacing() const { return brushtip::spacing(brushGenerator->brush().get()); }
};
