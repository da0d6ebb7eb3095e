#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

struct TextureDescriptor {
    TextureType textureType = TextureType::type2D;
    PixelFormat pixelFormat = PixelFormat::bgra8Unorm;
    size_t width = 1;
    size_t height = 1;
    size_t depth = 1;
    size_t mipmapLevelCount = 1;
    size_t sampleCount = 1;
    size_t arrayLength = 1;
    TextureUsage usage = TextureUsage::shaderRead;
    StorageMode storageMode = StorageMode::shared;

    // A 2-D texture description with shaderRead usage; mipmapped gives the full chain of levels.
    static TextureDescriptor texture2DDescriptor(PixelFormat format, size_t width, size_t height,
                                                 bool mipmapped);
};

// A texture. Its contents start as transparent black. Every texture can be the source or destination of a
// blit, replace() and getBytes(), whatever its usage.
class Texture {
public:
    struct Impl;
    Texture(std::unique_ptr<Impl> impl);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    size_t width() const;
    size_t height() const;
    size_t depth() const;
    PixelFormat pixelFormat() const;
    TextureType textureType() const;
    size_t sampleCount() const;
    size_t mipmapLevelCount() const;
    TextureUsage usage() const;
    StorageMode storageMode() const;
    // Always false: every texture stays readable, drawables included.
    bool isFramebufferOnly() const { return false; }

    // Copies bytes into a region of a mipmap level. The write is ordered before every command buffer
    // committed afterwards on any queue of the device. Not allowed for multisample textures.
    void replace(const Region& region, size_t mipmapLevel, const void* bytes, size_t bytesPerRow);
    // Copies a region of a level out to memory once all previously committed GPU work has finished.
    // Not from a completion handler (it would wait for itself): nothing is copied there.
    void getBytes(void* bytes, size_t bytesPerRow, const Region& region, size_t mipmapLevel) const;
    // Grows with every write recorded into the texture: as a render pass attachment or resolve target, a
    // blit destination, a texture bound to a compute dispatch (kernels may write any of them), replace().
    // Recording counts at once and again when the command buffer is committed. An unchanged value means
    // unchanged contents, so content derived from the texture can be kept while it stays the same.
    uint64_t contentGeneration() const;

    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
