/*
 * Pairs a texture with its current content generation; a null texture gets generation 0.
 */
#include "QVMetalCanvas/TextureContents.h"

#include "platform/gpu/Texture.h"

TextureContents TextureContents::of(const std::shared_ptr<quorbel::gpu::Texture>& texture) {
    return {texture, texture ? texture->contentGeneration() : 0};
}
