/*
 * Draws a caller's closure into a render-target texture on its own command buffer and reports
 * whether the result can be reused. KeyedTargetTexture calls it once a key has repeated.
 */
#include "QVMetalCanvas/KeyedTargetTexture.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPass.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

bool keyedtarget::render(KRContext& context, std::shared_ptr<gpu::Texture>& texture, gpu::PixelFormat format,
                         size_t width, size_t height, const Draw& draw) {
    // The texture is kept while its size and format match and replaced otherwise; a failed
    // allocation leaves it null, and then no command buffer is made.
    if (!texture || texture->width() != width || texture->height() != height ||
        texture->pixelFormat() != format) {
        auto descriptor = gpu::TextureDescriptor::texture2DDescriptor(format, width, height, false);
        descriptor.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        descriptor.storageMode = gpu::StorageMode::private_;
        texture = context.device->makeTexture(descriptor);
    }
    auto commandBuffer = texture ? context.makeCommandBuffer() : nullptr;
    if (!commandBuffer) {
        return false;
    }
    gpu::RenderPassDescriptor pass;
    auto& attachment = pass.colorAttachments[0];
    attachment.texture = texture;
    attachment.loadAction = gpu::LoadAction::clear;
    attachment.storeAction = gpu::StoreAction::store;
    attachment.clearColor = {0, 0, 0, 0};
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    if (!encoder) {
        return false;
    }
    // A draw the encoder skipped counts as a failed draw, though the pass is still ended and
    // committed.
    const bool drawn = draw(*encoder) && encoder->skippedDrawCount() == 0;
    encoder->endEncoding();
    commandBuffer->commit();
    return drawn;
}
