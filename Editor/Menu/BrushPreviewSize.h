#pragma once

#include <optional>

#include "platform/ui/Geometry.h"

// How large the brush-size preview circle is drawn, in points on screen, before the canvas zoom is taken
// out: k × v + 5 for the Animate brush, k × v + 0.5 for the Mix brush (k = 200 on a phone, 300 on a pad), 1
// when there is no brush-size position.
enum class BrushPreviewMenu { animate, mix };
double brushPreviewSize(std::optional<BrushPreviewMenu> menu, std::optional<float> normalValue, bool isPad);

// The horizontal zoom of a transform: √(a² + c²).
double horizontalZoom(const quorbel::ui::AffineTransform& t);
// The vertical zoom of a transform: √(b² + d²).
double verticalZoom(const quorbel::ui::AffineTransform& t);
