#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Function;

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::invalid;
    bool isBlendingEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::add;
    BlendOperation alphaBlendOperation = BlendOperation::add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::one;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::one;
    BlendFactor destinationRGBBlendFactor = BlendFactor::zero;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::zero;
    ColorWriteMask writeMask = ColorWriteMask::all;
};

enum class VertexFormat : uint32_t { invalid = 0, float2 = 29, float3 = 30, float4 = 31 };
enum class VertexStepFunction : uint32_t { constant = 0, perVertex = 1, perInstance = 2 };

struct VertexAttributeDescriptor {
    VertexFormat format = VertexFormat::invalid;
    size_t offset = 0;
    size_t bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor {
    size_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::perVertex;
    size_t stepRate = 1;
};

// Kept for callers that describe their vertex layout; the layer does not use it: vertex shaders pull
// their vertices from vertex buffers by gl_VertexIndex and gl_InstanceIndex.
struct VertexDescriptor {
    std::array<VertexAttributeDescriptor, 8> attributes{};
    std::array<VertexBufferLayoutDescriptor, 8> layouts{};
};

// How a pipeline that reads the destination colour gets it.
enum class DestinationReadPath : uint32_t {
    automatic = 0,       // the input attachment when the device offers rasterization-order access
    inputAttachment = 1, // the colour attachment read as an input attachment in rasterization order
    backdropCopy = 2,    // a copy of the attachment made before each draw, bound as a texture
};

struct RenderPipelineDescriptor {
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    size_t rasterSampleCount = 1;
    std::array<RenderPipelineColorAttachmentDescriptor, 8> colorAttachments{};
    VertexDescriptor vertexDescriptor;
    // The fragment function reads the colour already in the target (QV_DESTINATION_COLOR) and writes the
    // final colour itself: fixed-function blending is off for such a pipeline. Overlapping primitives of
    // one draw see each other only on the input-attachment path, so keep them apart within a draw.
    bool readsDestination = false;
    DestinationReadPath destinationReadPath = DestinationReadPath::automatic;
    std::string label;
};

class RenderPipelineState {
public:
    struct Impl;
    RenderPipelineState(std::unique_ptr<Impl> impl);
    ~RenderPipelineState();
    RenderPipelineState(const RenderPipelineState&) = delete;
    RenderPipelineState& operator=(const RenderPipelineState&) = delete;

    size_t rasterSampleCount() const;
    PixelFormat colorPixelFormat() const;
    bool readsDestination() const;
    // The path actually used by a pipeline that reads the destination.
    DestinationReadPath destinationReadPath() const;
    const std::string& label() const;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
