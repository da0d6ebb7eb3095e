#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KeyedTargetTexture.h"
#include "QVMetalCanvas/QuadPlacement.h"
#include "QVMetalCanvas/TextureContents.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::gpu {
class RenderCommandEncoder;
class RenderPipelineState;
class Texture;
} // namespace quorbel::gpu

class KRContext;
class RenderNode;

// A canvas's background subtree drawn once into a texture of the target's size and put down each frame with
// one copy, as the first draw of the frame, while nothing it draws changes. Layers that all composite with
// the normal mode give the same picture drawn over it as over transparent with the background behind
// (source-over is associative), for the price of a copy instead of a filtered, blended pass.
class CanvasBackdrop {
public:
    explicit CanvasBackdrop(KRContext* context);

    // Readies the copy of the background for a frame drawn into `target`; false when it cannot stand in for
    // the background this frame (a multisampled target, a quad that animates, a key that only just changed,
    // no pipeline), and then the caller draws the background itself. After true, the frame's pass need not
    // clear: put() writes every pixel.
    [[nodiscard]] bool prepare(RenderNode& background, const quorbel::gpu::Texture& target);
    // Copies the readied background into the encoder's target, as its first draw.
    void put(quorbel::gpu::RenderCommandEncoder& encoder) const;

private:
    // What one background quad draws, as far as its pixels go.
    struct QuadKey {
        const RenderNode* node = nullptr;
        std::string function;
        QuadPlacement placement;
        float alpha = 0;
        int blendingMode = 0;
        bool premultipliedAlpha = false;
        TextureContents texture;
        TextureContents mask;
        const void* textureSampler = nullptr;
        const void* maskSampler = nullptr;
        bool operator==(const QuadKey&) const = default;
    };
    struct Key {
        size_t width = 0;
        size_t height = 0;
        std::vector<QuadKey> quads;
        bool operator==(const Key&) const = default;
    };

    // False when a quad of the subtree cannot be kept.
    bool collect(RenderNode& subtree, float2 target, Key& key) const;

    KRContext* context_;
    KeyedTargetTexture<Key> texture_;
    std::shared_ptr<quorbel::gpu::Texture> copy_;
    std::shared_ptr<quorbel::gpu::RenderPipelineState> copyState_;
};
