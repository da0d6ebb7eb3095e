#pragma once

#include <string>

#include "QVMetalCanvas/KRBlendingMode.h"

// The name the Adjust menu shows for a blending mode (not localised): "None" for normal, then "Soft Light"
// ... "Vivid Light"; the empty text for the two modes the app never offers (pin light, hard mix).
std::string blendingModeDisplayName(KRBlendingMode mode);
