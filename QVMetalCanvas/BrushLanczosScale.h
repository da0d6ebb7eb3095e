#pragma once

#include <memory>

namespace quorbel::gpu {
class CommandBuffer;
class Texture;
} // namespace quorbel::gpu

class KRContext;

// Lanczos rescaling (three lobes, antialiased when shrinking, edges clamped) of a premultiplied texture on
// the GPU, as two separable compute passes through a floating-point intermediate. The stroke generator
// scales its initial image into its base with it. The result agrees with the processor's lanczosScale of
// platform/graphics within a step or two of 8-bit rounding.
class BrushLanczosScale {
public:
    explicit BrushLanczosScale(KRContext* context);

    // Encodes the scale of `source` into `destination` (shader-write usage) on a compute encoder of its own.
    // Output pixel (x, y) is centred on source point ((x + 0.5) / scaleX - 0.5, (y + 0.5) / scaleY - 0.5).
    // False, with nothing encoded, when a texture is missing, a scale is not finite or below 1/65536, or the
    // kernel, the intermediate texture or the encoder cannot be made.
    bool encode(quorbel::gpu::CommandBuffer& commandBuffer,
                const std::shared_ptr<quorbel::gpu::Texture>& source,
                const std::shared_ptr<quorbel::gpu::Texture>& destination, double scaleX, double scaleY);
    // The same with the scale factors destination size / source size.
    bool encode(quorbel::gpu::CommandBuffer& commandBuffer,
                const std::shared_ptr<quorbel::gpu::Texture>& source,
                const std::shared_ptr<quorbel::gpu::Texture>& destination);

private:
    KRContext* context_;
};
