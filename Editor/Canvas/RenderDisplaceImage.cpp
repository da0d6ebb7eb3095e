/*
 * Renders a layer image whose fragment shader can also displace it by a map, choosing the shader
 * from the textures present at each draw. update and render first let an attached displacement
 * provider prepare and hand over its map. setupRender then picks the shader and, on a
 * single-sampled target with a moving map, no providers and a nonzero phase, binds a displacement
 * field from a cache keyed by FieldKey instead of the map. drawField draws that field with the
 * same vertex, sampler and fragment bindings as a normal draw. Settings and a plain image can
 * replace the colour adjustments and the map.
 */
#include "Editor/Canvas/RenderDisplaceImage.h"

#include "Model/ManagedObjects.h"
#include "Model/MenuViewModel.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRBlendingMode.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"

namespace gpu = quorbel::gpu;

namespace {

// Packed as displace_field.glsl describes.
constexpr auto kFieldFormat = gpu::PixelFormat::r32Uint;

constexpr auto kMapUsage =
    gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | gpu::TextureUsage::renderTarget;

// Every pixel's blue (the stillness) is full, so the map's flow is zero everywhere.
bool movesNothing(const quorbel::graphics::Image& map) {
    const auto pixels = map.pixels();
    // Four bytes per pixel with blue at offset 2, so indices 2, 6, 10 and onwards are checked; an
    // empty image counts as still.
    for (size_t i = 2; i < pixels.size(); i += 4) {
        if (pixels[i] != 255) {
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<RenderDisplaceImage> RenderDisplaceImage::make(const std::shared_ptr<KRImage>& image) {
    if (!image) {
        return nullptr;
    }
    // A local subclass makes the protected constructor reachable from make_shared.
    struct Enabler : RenderDisplaceImage {
        explicit Enabler(const std::shared_ptr<KRImage>& image) : RenderDisplaceImage(image) {}
    };
    return std::make_shared<Enabler>(image);
}

RenderDisplaceImage::RenderDisplaceImage(const std::shared_ptr<KRImage>& image)
    : RenderImage(image), fieldCache_(kFieldFormat) {
    // Only a first choice; setPipelineDescriptor replaces it before every draw.
    pipelineDescriptor.fragmentFunction = "fragment_texture_displace";
}

void RenderDisplaceImage::update() {
    if (displaceTextureProvider) {
        displaceTextureProvider->willRender();
    }
    RenderImage::update();
}

void RenderDisplaceImage::render(gpu::RenderCommandEncoder& encoder) {
    // A hidden node does not ask its provider to render, so its map stays as it is.
    if (!isVisible) {
        return;
    }
    if (displaceTextureProvider) {
        displaceTextureProvider->render();
        // An empty hand-over keeps the map already in use.
        if (auto provided = displaceTextureProvider->provideTexture()) {
            displaceTexture = std::move(provided);
        }
    }
    RenderImage::render(encoder);
}

void RenderDisplaceImage::setPipelineDescriptor() {
    if (maskTexture) {
        pipelineDescriptor.fragmentFunction =
            displaceTexture ? "fragment_texture_mask_displace" : "fragment_texture_mask";
    } else {
        pipelineDescriptor.fragmentFunction =
            displaceTexture ? "fragment_texture_displace" : "fragment_texture";
    }
}

bool RenderDisplaceImage::displaces() const {
    // Example: with a map and animateBy 0.25 the node displaces unless that map is the still map;
    // at animateBy 0 it never displaces.
    return displaceTexture && animateBy != 0 && displaceTexture != stillMap_.lock();
}

PipelineStates::RenderDescriptor RenderDisplaceImage::drawingDescriptor() const {
    auto descriptor = pipelineDescriptor;
    // Without a map, setPipelineDescriptor has already chosen a shader that does not displace.
    if (!displaceTexture) {
        return descriptor;
    }
    // Three outcomes: when not displacing, the plain shaders are used; when displacing with a
    // stored field, the field is read; when displacing without one, the map-reading shader from
    // setPipelineDescriptor stays.
    if (!displaces()) {
        descriptor.fragmentFunction = maskTexture ? "fragment_texture_mask" : "fragment_texture";
    } else if (field_) {
        descriptor.fragmentFunction = "fragment_texture_field_displace";
    }
    return descriptor;
}

void RenderDisplaceImage::setupRender(gpu::RenderCommandEncoder& encoder) {
    setPipelineDescriptor();
    field_ = nullptr; // drawing the field itself binds the map, not an old field
    field_ = fieldFor(encoder);
    RenderImage::setupRender(encoder);
}

std::shared_ptr<gpu::Texture> RenderDisplaceImage::fieldFor(gpu::RenderCommandEncoder& encoder) {
    // Providers paint the map and the mask while a tool works: then every frame reads them afresh. A
    // multisampled target covers each sample on its own, which one value per pixel cannot stand for.
    if (!displaces() || displaceTextureProvider || maskTextureProvider || encoder.targetSampleCount() != 1) {
        fieldCache_.forget();
        return nullptr;
    }
    const float2 target{static_cast<float>(encoder.targetWidth()),
                        static_cast<float>(encoder.targetHeight())};
    // Samplers are compared by address and the placement by the quad's position in this target, so
    // a change in a texture's contents, in sampling or in placement gives a different key.
    FieldKey key{TextureContents::of(displaceTexture), TextureContents::of(maskTexture),
                 samplerFor(displaceTexture.get(), target).get(), samplerFor(maskTexture.get(), target).get(),
                 QuadPlacement::of(*this, target)};
    // The cache is given the target's size and drawField as the way to draw a field for this key.
    return fieldCache_.texture(
        *context, key, encoder.targetWidth(), encoder.targetHeight(),
        [this](gpu::RenderCommandEncoder& fieldEncoder) { return drawField(fieldEncoder); });
}

bool RenderDisplaceImage::drawField(gpu::RenderCommandEncoder& encoder) {
    // A single-sample pipeline that writes the field's 32-bit unsigned format instead of the
    // screen's.
    const PipelineStates::RenderDescriptor descriptor{
        "vertex_default",
        maskTexture ? "fragment_texture_mask_displace_field" : "fragment_texture_displace_field", 1};
    auto state = context->pipelineStates->renderPipelineStateStoring(descriptor, kFieldFormat);
    if (!state) {
        return false;
    }
    encoder.setRenderPipelineState(state);
    setVertexResources(encoder);
    setSamplerState(encoder);
    setFragmentResources(encoder);
    drawPrimitives(encoder);
    return true;
}

void RenderDisplaceImage::setSamplerState(gpu::RenderCommandEncoder& encoder) {
    RenderImage::setSamplerState(encoder);
    // The map's sampler goes in slot 2, matching the map's texture slot in setFragmentResources.
    encoder.setFragmentSamplerState(samplerFor(displaceTexture.get(), encoder), 2);
}

void RenderDisplaceImage::setFragmentResources(gpu::RenderCommandEncoder& encoder) {
    RenderImage::setFragmentResources(encoder);
    // Slot 2 takes the field when this draw uses one, so the field shaders read it where the map
    // would otherwise be.
    encoder.setFragmentTexture(field_ ? field_ : displaceTexture, 2);
    encoder.setFragmentBytes(&animateBy, sizeof(float), 1);
}

std::shared_ptr<ColorAdjustmentsFilter> RenderDisplaceImage::colorAdjustmentsFilter() {
    // The filter is found by its type; if several match, the first is used.
    const auto found = filters->findFilters([](const KRFilter& filter) {
        return dynamic_cast<const ColorAdjustmentsFilter*>(&filter) != nullptr;
    });
    if (!found.empty()) {
        return std::static_pointer_cast<ColorAdjustmentsFilter>(found.front());
    }
    // When none exists yet, a new one goes at the end of the chain, where later calls find it.
    auto filter = std::make_shared<ColorAdjustmentsFilter>(context);
    filters->addFilter(filter);
    return filter;
}

void RenderDisplaceImage::applyAdjustmentSettings(const AdjustmentSettingsМО* settings) {
    if (!settings) {
        return;
    }
    auto filter = colorAdjustmentsFilter();
    filter->setBrightness(settings->brightness());
    filter->setSaturation(settings->saturation());
    filter->setContrast(settings->contrast());
    filter->setHue(settings->hue());
    // Same fallbacks as for the tools' settings: raw 0 first, then normal.
    const int mode = blendingModeForIndex(settings->blending()).value_or(0);
    setBlendingMode(KRBlendingModeFromRaw(mode).value_or(KRBlendingMode::normal));
    setAlpha(settings->opacity());
}

void RenderDisplaceImage::setDisplaceImage(const std::shared_ptr<const quorbel::graphics::Image>& image) {
    // Dropped first so that render cannot replace the map given here with a provider's.
    displaceTextureProvider = nullptr;
    if (!image) {
        displaceTexture = nullptr;
        return;
    }
    // Created with read, write and render-target usage; if creation fails, the node has no map.
    auto map = KRImage::make(context, image, kMapUsage, false, false);
    displaceTexture = map ? map->texture : nullptr;
    // Cleared on every new image, so only a map made from this image can count as still.
    stillMap_.reset();
    if (displaceTexture && movesNothing(*image)) {
        stillMap_ = displaceTexture;
    }
}
