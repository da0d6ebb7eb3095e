#include "Editor/Canvas/RenderDisplaceImage.h"

#include "Model/ManagedObjects.h"
#include "Model/MenuViewModel.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRBlendingMode.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/graphics/Image.h"

namespace gpu = quorbel::gpu;

namespace {

constexpr auto kMapUsage =
    gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | gpu::TextureUsage::renderTarget;

// Every pixel's blue (the stillness) is full, so the map's flow is zero everywhere.
bool movesNothing(const quorbel::graphics::Image& map) {
    const auto pixels = map.pixels();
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
    struct Enabler : RenderDisplaceImage {
        explicit Enabler(const std::shared_ptr<KRImage>& image) : RenderDisplaceImage(image) {}
    };
    return std::make_shared<Enabler>(image);
}

RenderDisplaceImage::RenderDisplaceImage(const std::shared_ptr<KRImage>& image) : RenderImage(image) {
    pipelineDescriptor.fragmentFunction = "fragment_texture_displace";
}

void RenderDisplaceImage::update() {
    if (displaceTextureProvider) {
        displaceTextureProvider->willRender();
    }
    RenderImage::update();
}

void RenderDisplaceImage::render(gpu::RenderCommandEncoder& encoder) {
    if (!isVisible) {
        return;
    }
    if (displaceTextureProvider) {
        displaceTextureProvider->render();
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

PipelineStates::RenderDescriptor RenderDisplaceImage::drawingDescriptor() const {
    auto descriptor = pipelineDescriptor;
    const bool still = animateBy == 0 || (displaceTexture && displaceTexture.get() == stillMap_);
    if (still && displaceTexture) {
        descriptor.fragmentFunction = maskTexture ? "fragment_texture_mask" : "fragment_texture";
    }
    return descriptor;
}

void RenderDisplaceImage::setSamplerState(gpu::RenderCommandEncoder& encoder) {
    RenderImage::setSamplerState(encoder);
    encoder.setFragmentSamplerState(samplerFor(displaceTexture.get(), encoder), 2);
}

void RenderDisplaceImage::setFragmentResources(gpu::RenderCommandEncoder& encoder) {
    RenderImage::setFragmentResources(encoder);
    encoder.setFragmentTexture(displaceTexture, 2);
    encoder.setFragmentBytes(&animateBy, sizeof(float), 1);
}

std::shared_ptr<ColorAdjustmentsFilter> RenderDisplaceImage::colorAdjustmentsFilter() {
    const auto found = filters->findFilters([](const KRFilter& filter) {
        return dynamic_cast<const ColorAdjustmentsFilter*>(&filter) != nullptr;
    });
    if (!found.empty()) {
        return std::static_pointer_cast<ColorAdjustmentsFilter>(found.front());
    }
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
    const int mode = blendingModeForIndex(settings->blending()).value_or(0);
    setBlendingMode(KRBlendingModeFromRaw(mode).value_or(KRBlendingMode::normal));
    setAlpha(settings->opacity());
}

void RenderDisplaceImage::setDisplaceImage(const std::shared_ptr<const quorbel::graphics::Image>& image) {
    displaceTextureProvider = nullptr;
    if (!image) {
        displaceTexture = nullptr;
        return;
    }
    auto map = KRImage::make(context, image, kMapUsage, false, false);
    displaceTexture = map ? map->texture : nullptr;
    stillMap_ = displaceTexture && movesNothing(*image) ? displaceTexture.get() : nullptr;
}
