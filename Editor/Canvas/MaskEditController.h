#pragma once

#include "Editor/Canvas/LayerEditController.h"
#include "QVMetalCanvas/KRMath.h"

#include <memory>
#include <optional>

class BrushStrokeGenerator;
class KRImage;

// The Mix menu's tool: paints the layer's mask with a soft round brush (erase hides, fill shows) through a
// stroke generator at half the layer's resolution, installed as the node's mask provider. A stroke runs
// updateBrush, addPoint for every movement, then the host's end of stroke.
class MaskEditController : public LayerEditController {
public:
    enum class Mode : int { erase = 0, fill = 1, unknown = 2 };
    static std::optional<Mode> modeFromRaw(int raw);

    // Attaches a new generator, starting from the node's current mask. Nil without a target.
    static std::shared_ptr<MaskEditController> make(const std::shared_ptr<RenderDisplaceImage>& target);

    float size = 0;
    float padBrushAddition = 0;
    float feather = 0;
    float opacity = 1.0f;
    Mode mode = Mode::unknown;
    bool isModeChanged = true;
    std::shared_ptr<BrushStrokeGenerator> brushGenerator;
    std::optional<float2> previousPoint;
    float generatorScale = 0.5f;

    virtual std::shared_ptr<KRImage> makeBrush(Mode mode, double diameter);
    virtual void updateBrush();
    // A point in the target node's own pixels.
    virtual void addPoint(float2 point);

protected:
    explicit MaskEditController(const std::shared_ptr<RenderDisplaceImage>& target);
};
