#pragma once

#include "QVMetalCanvas/KRBlendingMode.h"

// A layer's blending index (0 to 10, the app's eleven modes) as the engine's mode of the same raw value.
// Callers pass only indices in that range; anything else gives `normal`.
KRBlendingMode renderBlendingMode(int index);
