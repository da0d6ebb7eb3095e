#pragma once

#include <memory>

namespace quorbel::gpu {
class Texture;
}

// Something that hands a texture to a node each frame. Holders call willRender in their update walk, then
// render and provideTexture in their render walk; a null texture keeps the one the holder had.
class KRTextureProvider {
public:
    virtual ~KRTextureProvider() = default;
    virtual std::shared_ptr<quorbel::gpu::Texture> provideTexture() = 0;
    virtual void willRender() {}
    virtual void didRender() {}
    virtual void render() {}
};
