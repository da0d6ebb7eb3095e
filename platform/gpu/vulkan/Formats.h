#pragma once

#include <vulkan/vulkan.h>

#include "platform/gpu/RenderPipeline.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Types.h"

namespace quorbel::gpu {

VkFormat toVkFormat(PixelFormat format);
VkBlendFactor toVkBlendFactor(BlendFactor factor);
VkBlendOp toVkBlendOp(BlendOperation operation);
VkColorComponentFlags toVkWriteMask(ColorWriteMask mask);
VkFilter toVkFilter(SamplerMinMagFilter filter);
VkSamplerAddressMode toVkAddressMode(SamplerAddressMode mode);
VkBorderColor toVkBorderColor(SamplerBorderColor color);
VkPrimitiveTopology toVkTopology(PrimitiveType type);
// 0 points, 1 lines, 2 triangles: a pipeline is built per class, the topology inside a class is dynamic.
int topologyClass(PrimitiveType type);
bool isValidSampleCount(size_t count);

} // namespace quorbel::gpu
