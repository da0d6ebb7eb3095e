#pragma once

#include "Editor/Canvas/BrushEditController.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"

#include <memory>

enum class MaskBrushMode : int { erase = 0, fill = 1, unknown = 2 };

// The Mix menu's tool: paints the layer's mask with a soft round brush (erase hides, fill shows) through a
// stroke generator installed as the node's mask provider. A stroke's first point makes a stamp.
class MaskEditController : public BrushEditController<BrushStrokeGenerator, MaskBrushMode> {
public:
    // Attaches a new generator, starting from the node's current mask. Nil without a target.
    static std::shared_ptr<MaskEditController> make(const std::shared_ptr<RenderDisplaceImage>& target);

    // Fill white, erase and unknown black.
    std::shared_ptr<KRImage> makeBrush(Mode brushMode, double diameter) override;
    void addPoint(float2 point) override;

protected:
    explicit MaskEditController(const std::shared_ptr<RenderDisplaceImage>& target);
};
