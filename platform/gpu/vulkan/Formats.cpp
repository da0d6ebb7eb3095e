/*
 * Translates the layer's portable enums into the Vulkan values used to build pipelines, samplers
 * and images, and answers two questions about primitive and sample counts. Each switch covers
 * every listed enumerator and returns from it. The return after a switch serves only values
 * outside the enum, and each gives a neutral default: undefined format, factor one, add,
 * clamp-to-edge, transparent black, triangle list.
 */
#include "platform/gpu/vulkan/Formats.h"

namespace quorbel::gpu {

// invalid and any unlisted value both end in VK_FORMAT_UNDEFINED.
VkFormat toVkFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::invalid:
        return VK_FORMAT_UNDEFINED;
    case PixelFormat::r8Unorm:
        return VK_FORMAT_R8_UNORM;
    case PixelFormat::rg8Unorm:
        return VK_FORMAT_R8G8_UNORM;
    case PixelFormat::r32Uint:
        return VK_FORMAT_R32_UINT;
    case PixelFormat::r32Float:
        return VK_FORMAT_R32_SFLOAT;
    case PixelFormat::rgba8Unorm:
        return VK_FORMAT_R8G8B8A8_UNORM;
    // The _srgb variants keep the same byte layout as their unorm twins and differ only in colour
    // encoding.
    case PixelFormat::rgba8Unorm_srgb:
        return VK_FORMAT_R8G8B8A8_SRGB;
    case PixelFormat::bgra8Unorm:
        return VK_FORMAT_B8G8R8A8_UNORM;
    case PixelFormat::bgra8Unorm_srgb:
        return VK_FORMAT_B8G8R8A8_SRGB;
    case PixelFormat::rgba16Float:
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    case PixelFormat::rgba32Float:
        return VK_FORMAT_R32G32B32A32_SFLOAT;
    }
    return VK_FORMAT_UNDEFINED;
}

VkBlendFactor toVkBlendFactor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::zero:
        return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::one:
        return VK_BLEND_FACTOR_ONE;
    case BlendFactor::sourceColor:
        return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::oneMinusSourceColor:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::sourceAlpha:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::oneMinusSourceAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::destinationColor:
        return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::oneMinusDestinationColor:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::destinationAlpha:
        return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::oneMinusDestinationAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::sourceAlphaSaturated:
        return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    // The blendColor factors become Vulkan's constant-colour factors, so they read whatever blend
    // constants the pipeline or command buffer supplies.
    case BlendFactor::blendColor:
        return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::oneMinusBlendColor:
        return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::blendAlpha:
        return VK_BLEND_FACTOR_CONSTANT_ALPHA;
    case BlendFactor::oneMinusBlendAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp toVkBlendOp(BlendOperation operation) {
    switch (operation) {
    case BlendOperation::add:
        return VK_BLEND_OP_ADD;
    case BlendOperation::subtract:
        return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::reverseSubtract:
        return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::min:
        return VK_BLEND_OP_MIN;
    case BlendOperation::max:
        return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

// Tests each channel bit on its own instead of casting the mask, so the result does not depend on
// ColorWriteMask's bit values matching Vulkan's. For example, red|alpha gives R_BIT|A_BIT, and an
// empty mask gives 0, which writes no channel.
VkColorComponentFlags toVkWriteMask(ColorWriteMask mask) {
    const auto bits = uint32_t(mask);
    VkColorComponentFlags flags = 0;
    if (bits & uint32_t(ColorWriteMask::red))
        flags |= VK_COLOR_COMPONENT_R_BIT;
    if (bits & uint32_t(ColorWriteMask::green))
        flags |= VK_COLOR_COMPONENT_G_BIT;
    if (bits & uint32_t(ColorWriteMask::blue))
        flags |= VK_COLOR_COMPONENT_B_BIT;
    if (bits & uint32_t(ColorWriteMask::alpha))
        flags |= VK_COLOR_COMPONENT_A_BIT;
    return flags;
}

VkFilter toVkFilter(SamplerMinMagFilter filter) {
    // Anything other than linear, including an out-of-range value, becomes nearest.
    return filter == SamplerMinMagFilter::linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

VkSamplerAddressMode toVkAddressMode(SamplerAddressMode mode) {
    switch (mode) {
    case SamplerAddressMode::clampToEdge:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case SamplerAddressMode::mirrorClampToEdge:
        return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    case SamplerAddressMode::repeat:
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case SamplerAddressMode::mirrorRepeat:
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    // Both map to clamp-to-border; they differ only in the border colour, which is chosen
    // elsewhere (see toVkBorderColor), not here.
    case SamplerAddressMode::clampToZero:
    case SamplerAddressMode::clampToBorderColor:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// Only float border colours are produced, so the sampler's border is given as float values.
VkBorderColor toVkBorderColor(SamplerBorderColor color) {
    switch (color) {
    case SamplerBorderColor::transparentBlack:
        return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case SamplerBorderColor::opaqueBlack:
        return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    case SamplerBorderColor::opaqueWhite:
        return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    }
    return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
}

VkPrimitiveTopology toVkTopology(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::point:
        return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PrimitiveType::line:
        return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveType::lineStrip:
        return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PrimitiveType::triangle:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveType::triangleStrip:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

// Must agree with toVkTopology. For example, line and lineStrip both give 1 and so share one
// pipeline. An unknown value gives 2, matching toVkTopology's triangle-list fallback.
int topologyClass(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::point:
        return 0;
    case PrimitiveType::line:
    case PrimitiveType::lineStrip:
        return 1;
    case PrimitiveType::triangle:
    case PrimitiveType::triangleStrip:
        return 2;
    }
    return 2;
}

bool isValidSampleCount(size_t count) {
    // Accepts exactly the powers of two from 1 to 64, the values VkSampleCountFlagBits has. So 4
    // passes, while 0, 3 and 128 fail.
    return count == 1 || count == 2 || count == 4 || count == 8 || count == 16 || count == 32 || count == 64;
}

} // namespace quorbel::gpu
