#pragma once

#include <cstdint>
#include <memory>

namespace quorbel::gpu {
class Texture;
}

// A texture as a key for what is worked out from it: the texture itself (held, so its identity cannot pass
// to another) and its content generation. Equal values mean the same pixels.
struct TextureContents {
    std::shared_ptr<quorbel::gpu::Texture> texture;
    uint64_t generation = 0;

    static TextureContents of(const std::shared_ptr<quorbel::gpu::Texture>& texture);
    bool operator==(const TextureContents&) const = default;
};
