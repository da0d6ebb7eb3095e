/*
 * Declares the three factories that open an encoder on a command buffer, each handed a shared
 * pointer to that buffer, with a render pass descriptor needed only for rendering.
 */
#pragma once

#include <memory>

#include "platform/gpu/BlitCommandEncoder.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPass.h"

namespace quorbel::gpu {

// Nil when the pass cannot be begun (no usable colour attachment).
std::shared_ptr<RenderCommandEncoder> makeRenderEncoder(std::shared_ptr<CommandBuffer> owner,
                                                        const RenderPassDescriptor& descriptor);
// Unlike makeRenderEncoder, these take no descriptor, and their declarations give no case in which
// they return nil.
std::shared_ptr<ComputeCommandEncoder> makeComputeEncoder(std::shared_ptr<CommandBuffer> owner);
std::shared_ptr<BlitCommandEncoder> makeBlitEncoder(std::shared_ptr<CommandBuffer> owner);

} // namespace quorbel::gpu
