/*
 * Declares the sampler description that callers fill in and the immutable sampler object built
 * from it, whose backend state lives in an Impl reached through impl().
 */
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::notMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressMode::clampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::clampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressMode::clampToEdge;
    SamplerBorderColor borderColor = SamplerBorderColor::transparentBlack;
    // When false, shaders address texels in pixel units instead of the 0 to 1 range.
    bool normalizedCoordinates = true;
    float lodMinClamp = 0;
    // This is the largest finite float, so by default no upper clamp applies to the level of
    // detail.
    float lodMaxClamp = 3.402823466e38f;
    size_t maxAnisotropy = 1;
    std::string label;
};

class SamplerState {
public:
    struct Impl;
    SamplerState(std::unique_ptr<Impl> impl);
    ~SamplerState();
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;

    const std::string& label() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
