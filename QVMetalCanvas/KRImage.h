#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KRObject.h"
#include "QVMetalCanvas/KRTextureProvider.h"
#include "platform/gpu/Types.h"

#include <memory>

namespace quorbel::graphics {
class Image;
}

class KRContext;

// A platform image uploaded once into a texture (BGRA, premultiplied, row 0 = the image's top row unless
// flipped). Layer pictures, masks, displacement maps and brush tips enter the engine this way.
class KRImage : public KRObject, public KRTextureProvider {
public:
    // Nil when no texture can be made: no image, a size below one point, or a size the device refuses.
    static std::shared_ptr<KRImage> make(KRContext* context,
                                         const std::shared_ptr<const quorbel::graphics::Image>& image,
                                         quorbel::gpu::TextureUsage usage, bool useDefaultUsage,
                                         bool flippedVertically = false);

    std::shared_ptr<quorbel::gpu::Texture> texture;
    float2 size{0, 0};
    bool premultipliedAlpha = false;
    KRContext* context = nullptr;
    bool flippedVertically = false;

    std::shared_ptr<quorbel::gpu::Texture> load(const quorbel::graphics::Image& image,
                                                quorbel::gpu::TextureUsage usage, bool useDefaultUsage);

    std::shared_ptr<quorbel::gpu::Texture> provideTexture() override { return texture; }

protected:
    KRImage(KRContext* context, bool flippedVertically);
};
