#pragma once

#include "Editor/Canvas/BrushDisplaceGenerator.h"
#include "Editor/Canvas/BrushEditController.h"

#include <memory>

enum class DisplaceBrushMode : int { draw = 0, erase = 1, unknown = 2 };

// The Animate menu's tool: paints the layer's displacement map. Every stamp carries the direction of the
// finger's movement, whether the brush draws or erases flow, and the strength. The twin of the mask tool,
// except that a stroke's first point only records where it starts.
class DisplaceEditController : public BrushEditController<BrushDisplaceGenerator, DisplaceBrushMode> {
public:
    // Installs a new generator as the node's displacement provider, starting from its current map. Nil
    // without a target.
    static std::shared_ptr<DisplaceEditController> make(const std::shared_ptr<RenderDisplaceImage>& target);

    // The layer's speed position as last applied by the settings; the node keeps its own copy.
    float animationSpeed = 1.0f;

    // Erase white, draw and unknown black; rendered over the blurred disc's extent.
    std::shared_ptr<KRImage> makeBrush(Mode brushMode, double diameter) override;
    void addPoint(float2 point) override;

    // The stamp colour of a step between two stamps: ((atan2(x, y) + π) ÷ 2π, draw 1 or 0, strength).
    static float3 stampColor(float2 step, Mode mode, float opacity);

protected:
    explicit DisplaceEditController(const std::shared_ptr<RenderDisplaceImage>& target);
};
