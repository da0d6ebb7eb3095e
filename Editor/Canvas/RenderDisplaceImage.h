#pragma once

#include "QVMetalCanvas/KeyedTargetTexture.h"
#include "QVMetalCanvas/QuadPlacement.h"
#include "QVMetalCanvas/RenderImage.h"
#include "QVMetalCanvas/TextureContents.h"

#include <memory>

class AdjustmentSettingsМО;
class ColorAdjustmentsFilter;
class KRImage;

namespace quorbel::graphics {
class Image;
}

// The render node of one project layer (and of the checkered background): an image node whose fragment
// stage also reads a displacement map (fragment texture 2) and the animation phase (fragment bytes 1). The
// shader follows from which of the mask and the map are present, chosen again at every draw. While only the
// phase changes from frame to frame on a single-sampled target, the flow and the coverage are read from a
// stored displacement field instead of the map and the mask (see displace_field.glsl).
class RenderDisplaceImage : public RenderImage {
public:
    // Draws `image` through its filter chain. Nil without an image.
    static std::shared_ptr<RenderDisplaceImage> make(const std::shared_ptr<KRImage>& image);

    // While set, the source of the displacement map, asked every frame.
    std::shared_ptr<KRTextureProvider> displaceTextureProvider;
    std::shared_ptr<quorbel::gpu::Texture> displaceTexture;
    // Kept at 0; drawing does not read it.
    float time = 0;
    // The layer's normalised speed 0...1, turned into a loop period by the animation clock.
    float animationSpeed = 0;
    // The phase in [0, 1) handed to the fragment shader; 0 while playback is stopped.
    float animateBy = 0;

    // Copies colour adjustments, blending and opacity; nothing without settings.
    void applyAdjustmentSettings(const AdjustmentSettingsМО* settings);
    // Detaches any displacement provider, then uses a map made from the image, or none.
    void setDisplaceImage(const std::shared_ptr<const quorbel::graphics::Image>& image);
    // The node's one colour-adjustment filter, added to the end of its chain on first use.
    std::shared_ptr<ColorAdjustmentsFilter> colorAdjustmentsFilter();

    void update() override;
    void render(quorbel::gpu::RenderCommandEncoder& encoder) override;
    // Picks the stored field or the direct shaders for this draw, then draws.
    void setupRender(quorbel::gpu::RenderCommandEncoder& encoder) override;
    void setPipelineDescriptor() override;
    // At phase 0, or with a map made from an image that moves nothing (blue, the stillness, full
    // everywhere), the displaced shaders show the picture where it lies, so the plain ones draw instead:
    // the same pixels without reading the map or a second copy (a stopped canvas draws at phase 0).
    PipelineStates::RenderDescriptor drawingDescriptor() const override;
    // While the phase moves pixels, or a provider may paint the map.
    bool animates() const override { return displaces() || displaceTextureProvider; }
    // The image node's samplers, and the displacement map's at index 2.
    void setSamplerState(quorbel::gpu::RenderCommandEncoder& encoder) override;
    // Also the map at index 2 (or the stored field when this draw uses it) and the phase.
    void setFragmentResources(quorbel::gpu::RenderCommandEncoder& encoder) override;

    // Whether the last draw read the stored field.
    bool drewFromField() const { return static_cast<bool>(field_); }

protected:
    explicit RenderDisplaceImage(const std::shared_ptr<KRImage>& image);

private:
    // Everything the stored field is worked out from.
    struct FieldKey {
        TextureContents map;
        TextureContents mask;
        const void* mapSampler = nullptr;
        const void* maskSampler = nullptr;
        QuadPlacement placement;
        bool operator==(const FieldKey&) const = default;
    };

    // At a phase that moves pixels through a map that may.
    bool displaces() const;
    // The stored field for this draw, when it can stand in for the map and the mask.
    std::shared_ptr<quorbel::gpu::Texture> fieldFor(quorbel::gpu::RenderCommandEncoder& encoder);
    // Draws the field of this node into the encoder's target; false without a pipeline.
    bool drawField(quorbel::gpu::RenderCommandEncoder& encoder);

    // The map texture last made from an image that moves nothing; any other map may move pixels. Held
    // weakly: once it is freed, a new map made at its address must not be taken for it.
    std::weak_ptr<quorbel::gpu::Texture> stillMap_;
    KeyedTargetTexture<FieldKey> fieldCache_;
    // The field this draw reads; nil when it reads the map and the mask.
    std::shared_ptr<quorbel::gpu::Texture> field_;
};
