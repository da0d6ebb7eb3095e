#pragma once

#include "QVMetalCanvas/RenderImage.h"

#include <memory>

class AdjustmentSettingsМО;
class ColorAdjustmentsFilter;
class KRImage;

namespace quorbel::graphics {
class Image;
}

// The render node of one project layer (and of the checkered background): an image node whose fragment
// stage also reads a displacement map (fragment texture 2) and the animation phase (fragment bytes 1). The
// shader follows from which of the mask and the map are present, chosen again at every draw.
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
    void setPipelineDescriptor() override;
    // At phase 0, or with a map made from an image that moves nothing (blue, the stillness, full
    // everywhere), the displaced shaders show the picture where it lies, so the plain ones draw instead:
    // the same pixels without reading the map or a second copy (a stopped canvas draws at phase 0).
    PipelineStates::RenderDescriptor drawingDescriptor() const override;
    // The image node's samplers, and the displacement map's at index 2.
    void setSamplerState(quorbel::gpu::RenderCommandEncoder& encoder) override;
    void setFragmentResources(quorbel::gpu::RenderCommandEncoder& encoder) override;

protected:
    explicit RenderDisplaceImage(const std::shared_ptr<KRImage>& image);

private:
    // The map texture last made from an image that moves nothing; any other map may move pixels.
    const quorbel::gpu::Texture* stillMap_ = nullptr;
};
