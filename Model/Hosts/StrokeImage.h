#pragma once

#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"

#include <memory>

// What the canvas host posts at the end of a brush stroke: the layer that was painted and its mask or
// displacement map read back from the texture. The layer travels with the image because the selection may
// change before the read-back arrives.
struct StrokeImage {
    quorbel::foundation::UUID layerID;
    // None when the read-back failed.
    std::shared_ptr<const quorbel::graphics::Image> image;
};
