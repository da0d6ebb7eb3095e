#pragma once

#include "platform/graphics/Geometry.h"

#include <vector>

// A list of layer transforms with a current position. Nothing uses it: transform undo goes through
// TransforLayerCommand.
class TransformationStack {
public:
    std::vector<quorbel::graphics::AffineTransform> transforms;
    int index = -1;
};
