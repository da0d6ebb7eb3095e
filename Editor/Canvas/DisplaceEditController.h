#pragma once

#include "Editor/Canvas/LayerEditController.h"
#include "QVMetalCanvas/KRMath.h"

#include <memory>
#include <optional>

class BrushDisplaceGenerator;
class KRImage;

// The Animate menu's tool: paints the layer's displacement map. Every stamp carries the direction of the
// finger's movement, whether the brush draws or erases flow, and the strength. The twin of the mask tool,
// except that a stroke's first point only records where it starts.
class DisplaceEditController : public LayerEditController {
public:
    enum class Mode : int { draw = 0, erase = 1, unknown = 2 };
    static std::optional<Mode> modeFromRaw(int raw);

    // Installs a new generator as the node's displacement provider, starting from its current map. Nil
    // without a target.
    static std::shared_ptr<DisplaceEditController> make(const std::shared_ptr<RenderDisplaceImage>& target);

    float size = 0;
    float padBrushAddition = 0;
    float feather = 0;
    float opacity = 1.0f;
    float animationSpeed = 1.0f;
    Mode mode = Mode::unknown;
    bool isModeChanged = true;
    std::shared_ptr<BrushDisplaceGenerator> brushGenerator;
    std::optional<float2> previousPoint;
    float generatorScale = 0.5f;

    virtual std::shared_ptr<KRImage> makeBrush(Mode mode, double diameter);
    virtual void updateBrush();
    // A point in the target node's own pixels.
    virtual void addPoint(float2 point);

    // The stamp colour of a step between two stamps: ((atan2(x, y) + π) ÷ 2π, draw 1 or 0, strength).
    static float3 stampColor(float2 step, Mode mode, float opacity);

protected:
    explicit DisplaceEditController(const std::shared_ptr<RenderDisplaceImage>& target);
};
