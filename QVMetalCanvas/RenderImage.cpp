/*
 * A quad whose textures come from providers. update lets the providers prepare, and render has
 * them draw and takes their textures before RenderQuad draws. didRender passes the end of the
 * frame on to them. The image constructor puts a filter chain between the image and the quad.
 */
#include "QVMetalCanvas/RenderImage.h"

#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace gpu = quorbel::gpu;

// Chain of sources: image, then filters, then this quad. The quad's premultiplied-alpha setting is
// copied from the image.
RenderImage::RenderImage(const std::shared_ptr<KRImage>& image) : RenderQuad(image->context, image->size) {
    filters = std::make_shared<KRFilterChain>(image->context);
    filters->textureProvider = image;
    textureProvider = filters;
    setPremultipliedAlpha(image->premultipliedAlpha);
    // No sample count, so pipelines use the context's count.
    pipelineDescriptor = {"vertex_default", "fragment_texture", std::nullopt};
}

// The chain has no source provider here; one can be set later through filters.
RenderImage::RenderImage(KRContext* context, float2 size) : RenderQuad(context, size) {
    filters = std::make_shared<KRFilterChain>(context);
    textureProvider = filters;
    pipelineDescriptor = {"vertex_default", "fragment_texture", std::nullopt};
}

void RenderImage::update() {
    if (textureProvider) {
        textureProvider->willRender();
    }
    if (maskTextureProvider) {
        maskTextureProvider->willRender();
    }
    RenderQuad::update();
}

void RenderImage::render(gpu::RenderCommandEncoder& encoder) {
    if (!isVisible) {
        return;
    }
    // Textures are taken before the base draw, so it binds this frame's output.
    takeProvidedTextures();
    RenderQuad::render(encoder);
}

// Every provider renders before any texture is taken. A provider that hands out null leaves the
// texture kept from an earlier frame.
void RenderImage::takeProvidedTextures() {
    if (textureProvider) {
        textureProvider->render();
    }
    if (maskTextureProvider) {
        maskTextureProvider->render();
    }
    if (textureProvider) {
        if (auto provided = textureProvider->provideTexture()) {
            texture = provided;
        }
    }
    if (maskTextureProvider) {
        if (auto provided = maskTextureProvider->provideTexture()) {
            maskTexture = provided;
        }
    }
}

void RenderImage::setPipelineDescriptor() {
    // The mask variant is chosen whenever a mask texture is held, including one kept from an
    // earlier frame.
    pipelineDescriptor.fragmentFunction = maskTexture ? "fragment_texture_mask" : "fragment_texture";
}

void RenderImage::setSamplerState(gpu::RenderCommandEncoder& encoder) {
    // Sampler indices 0 and 1 match the texture indices bound in setFragmentResources.
    encoder.setFragmentSamplerState(samplerFor(texture.get(), encoder), 0);
    encoder.setFragmentSamplerState(samplerFor(maskTexture.get(), encoder), 1);
}

void RenderImage::setFragmentResources(gpu::RenderCommandEncoder& encoder) {
    encoder.setFragmentTexture(texture, 0);
    encoder.setFragmentTexture(maskTexture, 1);
    RenderQuad::setFragmentResources(encoder);
}

// Providers hear the end of the frame from their holder, so an offscreen pass renders once per frame and
// its clear-then-load mode accumulates. Only a visible node asked its providers to render this frame.
void RenderImage::didRender() {
    if (isVisible && textureProvider) {
        textureProvider->didRender();
    }
    if (isVisible && maskTextureProvider) {
        maskTextureProvider->didRender();
    }
    RenderQuad::didRender();
}
