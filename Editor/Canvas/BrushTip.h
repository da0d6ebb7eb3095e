#pragma once

// Steps the mask and displacement tools share: the brush diameter, the brush image's side in generator
// pixels, the soft disc, and the spacing of stamps along a movement.

#include "QVMetalCanvas/KRMath.h"
#include "platform/graphics/SoftDisc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KRContext;
class KRImage;
class LayerEditController;

namespace brushtip {

// The half resolution of the tools' generators relative to their layer.
inline constexpr float kGeneratorScale = 0.5f;

// size × (padBrushAddition + 200) + 0.5 points, in single precision.
float diameter(float size, float padBrushAddition);

// The brush added to the base diameter on a pad: 100 points there, 0 on a phone.
float padBrushAddition();

// The side in generator pixels of a brush of `diameter` points for the tool's target: the diameter divided by
// the target's own zoom and rounded, times the screen's native scale, the delegate's brush scale (1 without
// one) and the generator scale. At least one pixel, so that a brush can always be made and its stamps
// spaced.
int side(const LayerEditController& tool, double diameter);

// A KRImage of the soft disc (grey 0 black ... 255 white), with the sharp disc when no soft one can be
// made. Nil without a context.
std::shared_ptr<KRImage> makeImage(KRContext* context, int side, std::uint8_t grey, float feather,
                                   quorbel::graphics::SoftDiscExtent extent);

// A tenth of the brush's pixel width, never zero.
float spacing(const KRImage* brush);

// The stamp positions a movement to `point` adds, each `spacing` from the previous one along the movement;
// `previous` advances to the last of them, so a rest shorter than the spacing carries over to the next
// movement. Nothing for a movement shorter than the spacing.
std::vector<float2> stampsTowards(float2& previous, float2 point, float spacing);

} // namespace brushtip
