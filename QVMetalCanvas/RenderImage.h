#pragma once

#include "QVMetalCanvas/KRFilterChain.h"
#include "QVMetalCanvas/RenderQuad.h"

#include <memory>

class KRImage;

// A quad that draws the texture of a provider, optionally limited by a mask texture from a second
// provider. Made from a KRImage, it draws the image through its own filter chain.
class RenderImage : public RenderQuad {
public:
    explicit RenderImage(const std::shared_ptr<KRImage>& image);
    RenderImage(KRContext* context, float2 size);

    std::shared_ptr<KRTextureProvider> textureProvider;
    std::shared_ptr<KRTextureProvider> maskTextureProvider;
    std::shared_ptr<KRFilterChain> filters;
    std::shared_ptr<quorbel::gpu::Texture> texture;
    std::shared_ptr<quorbel::gpu::Texture> maskTexture;

    void update() override;
    // Asks the providers to render and takes the textures they hand out, as every draw does first.
    void takeProvidedTextures();
    void render(quorbel::gpu::RenderCommandEncoder& encoder) override;
    void didRender() override;
    void setPipelineDescriptor() override;
    // A picture's edges are smoothed: its texture positions stretch with the rim.
    bool smoothsEdges() const override { return true; }
    // The picture's sampler at index 0 and the mask's at index 1, each filtering as it turns out here.
    void setSamplerState(quorbel::gpu::RenderCommandEncoder& encoder) override;
    void setFragmentResources(quorbel::gpu::RenderCommandEncoder& encoder) override;
};
