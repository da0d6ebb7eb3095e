#pragma once

#include "platform/gpu/Types.h"

#include <memory>

namespace quorbel::gpu {
class ComputeCommandEncoder;
class Texture;
} // namespace quorbel::gpu

class KRContext;

// The stroke generator's merge (stroke over base, weighted by alpha, into output) for a region of the
// output only: the pixels that the stamps of one frame changed. Pixels outside the region keep what an
// earlier merge wrote there.
class BrushRegionMerge {
public:
    explicit BrushRegionMerge(KRContext* context);

    // Records the merge of `region` (clipped to the stroke texture) into the caller's encoder; an empty
    // region needs nothing. False, with nothing recorded, when a texture is missing or the kernel cannot be
    // made.
    bool encode(quorbel::gpu::ComputeCommandEncoder& encoder,
                const std::shared_ptr<quorbel::gpu::Texture>& stroke,
                const std::shared_ptr<quorbel::gpu::Texture>& base,
                const std::shared_ptr<quorbel::gpu::Texture>& output, float alpha,
                const quorbel::gpu::Region& region);

private:
    KRContext* context_;
};
