#pragma once

#include "platform/gpu/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace quorbel::gpu {
class RenderCommandEncoder;
class Texture;
} // namespace quorbel::gpu

class KRContext;

namespace keyedtarget {

// Draws into `texture` (made again when missing or of another size) on a command buffer of its own,
// committed before returning, over transparent black. False when nothing usable was drawn: no texture, no
// encoder, or `draw` said so.
using Draw = std::function<bool(quorbel::gpu::RenderCommandEncoder&)>;
[[nodiscard]] bool render(KRContext& context, std::shared_ptr<quorbel::gpu::Texture>& texture,
                          quorbel::gpu::PixelFormat format, size_t width, size_t height, const Draw& draw);

} // namespace keyedtarget

// A texture of a render target's size holding what a draw works out from things that seldom change, and
// the key made of all of them. It is drawn again only once a new key has come twice in a row: while the key
// keeps changing (a gesture, a target alternating with another) the caller draws directly instead. Keys
// hold what they compare (textures by reference, with their content generations), so equal keys mean equal
// contents.
template <class Key> class KeyedTargetTexture {
public:
    explicit KeyedTargetTexture(quorbel::gpu::PixelFormat format) : format_(format) {}

    // The texture drawn for `key`, drawing it now if the previous request had the same key; nil when the
    // caller must draw without it.
    std::shared_ptr<quorbel::gpu::Texture> texture(KRContext& context, const Key& key, size_t width,
                                                   size_t height, const keyedtarget::Draw& draw) {
        if (drawn_ && *drawn_ == key) {
            return texture_;
        }
        const bool held = previous_ && *previous_ == key;
        previous_ = key;
        if (!held || (refused_ && *refused_ == key)) {
            return nullptr;
        }
        drawn_.reset();
        if (!keyedtarget::render(context, texture_, format_, width, height, draw)) {
            // Not tried again for the same key: a device that cannot draw it would refuse every frame.
            refused_ = key;
            return nullptr;
        }
        drawn_ = key;
        return texture_;
    }

    // Lets go of the keys (and what they hold); the texture stays for reuse.
    void forget() {
        drawn_.reset();
        previous_.reset();
        refused_.reset();
    }

private:
    quorbel::gpu::PixelFormat format_;
    std::shared_ptr<quorbel::gpu::Texture> texture_;
    std::optional<Key> drawn_;
    std::optional<Key> previous_;
    std::optional<Key> refused_;
};
