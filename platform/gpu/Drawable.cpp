/*
 * Manages a small pool of textures that a MetalLayer hands out as drawables. nextDrawable first
 * drops pooled textures whose size or format no longer match the layer's settings. It then reuses
 * a texture that nobody else holds, and otherwise makes a new one and adds it to the pool while
 * the pool is under its limit. Drawables keep only a weak reference to their layer.
 */
#include "platform/gpu/Drawable.h"

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace quorbel::gpu {

Drawable::Drawable(std::shared_ptr<Texture> texture, std::weak_ptr<MetalLayer> layer)
    : texture_(std::move(texture)), layer_(std::move(layer)) {}

std::shared_ptr<MetalLayer> MetalLayer::make(std::shared_ptr<Device> device) {
    return std::make_shared<MetalLayer>(std::move(device));
}

MetalLayer::MetalLayer(std::shared_ptr<Device> device) : device_(std::move(device)) {}

std::shared_ptr<Drawable> MetalLayer::nextDrawable() {
    if (!device_ || drawableSize.width == 0 || drawableSize.height == 0)
        return nullptr;
    std::lock_guard lock(mutex_);
    std::erase_if(pool_, [&](const std::shared_ptr<Texture>& texture) {
        return texture->width() != drawableSize.width || texture->height() != drawableSize.height ||
               texture->pixelFormat() != pixelFormat;
    });
    // A texture only the pool holds is neither in flight nor kept by anyone (for example as the last frame).
    for (const auto& texture : pool_) {
        if (texture.use_count() == 1)
            return std::make_shared<Drawable>(texture, weak_from_this());
    }
    auto descriptor =
        TextureDescriptor::texture2DDescriptor(pixelFormat, drawableSize.width, drawableSize.height, false);
    // Storage usage is tried first; a format that cannot be stored gets a texture without
    // shaderWrite instead of no texture.
    descriptor.usage = TextureUsage::shaderRead | TextureUsage::shaderWrite | TextureUsage::renderTarget;
    auto texture = device_->makeTexture(descriptor);
    if (!texture) {
        descriptor.usage = TextureUsage::shaderRead | TextureUsage::renderTarget;
        texture = device_->makeTexture(descriptor);
    }
    if (!texture)
        return nullptr;
    // The pool holds at most twice maximumDrawableCount, and at least 2: with the default of 3
    // that is six textures. A texture made beyond the limit is not pooled and goes away with its
    // last holder.
    if (pool_.size() < std::max<size_t>(maximumDrawableCount, 1) * 2)
        pool_.push_back(texture);
    return std::make_shared<Drawable>(texture, weak_from_this());
}

} // namespace quorbel::gpu
