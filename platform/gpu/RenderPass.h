#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Texture;

struct RenderPassColorAttachmentDescriptor {
    std::shared_ptr<Texture> texture;
    // Single-sample texture of the same format and size that receives the resolved samples when the store
    // action resolves.
    std::shared_ptr<Texture> resolveTexture;
    size_t level = 0;
    size_t slice = 0;
    LoadAction loadAction = LoadAction::dontCare;
    StoreAction storeAction = StoreAction::dontCare;
    ClearColor clearColor{0, 0, 0, 1};
};

// Only colorAttachments[0] is used; there is no depth or stencil attachment.
struct RenderPassDescriptor {
    std::array<RenderPassColorAttachmentDescriptor, 8> colorAttachments{};
};

} // namespace quorbel::gpu
