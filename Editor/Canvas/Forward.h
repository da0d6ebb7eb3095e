#pragma once

#include <cstdint>

// The editor canvas's types: the canvas host, the layer node and its brush, the edit tools, the stroke
// read-back and the easing curves.

class AdjustmentsEditController;
class BrushDisplaceGenerator;
class CanvasViewController;
class DisplaceEditController;
class LayerEditController;
class LayerEditControllerDelegate;
template <class Generator, class ModeType> class BrushEditController;
enum class DisplaceBrushMode : int;
enum class MaskBrushMode : int;
class MaskEditController;
class RenderDisplaceImage;
class StrokeReadback;
enum class Curve : std::uint8_t;
