// Frame time of a canvas of 1, 3 and 8 full-canvas image nodes with colour adjustments at 1080x1920, beside
// the raw fill of the same pixels through the GPU layer (the same textured-quad pipeline, bound by hand) in
// the same run. Goals: three steady layers within twice the raw fill of three full-canvas quads; three
// layers whose adjustment moves every frame within twice the raw fill plus one colour-adjustment compute
// pass per layer over the same pixels (BM_RawFillAndAdjust).
#include <benchmark/benchmark.h>

#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MetalView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <vector>

namespace gpu = quorbel::gpu;
namespace ui = quorbel::ui;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

KRContext& sharedContext() {
    static KRContext context;
    return context;
}

std::shared_ptr<const quorbel::graphics::Image> photo(int seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const auto p = static_cast<uint32_t>(i / 4 + seed * 7919);
        pixels[i] = static_cast<uint8_t>(p * 3);
        pixels[i + 1] = static_cast<uint8_t>(p >> 5);
        pixels[i + 2] = static_cast<uint8_t>(p >> 9);
        pixels[i + 3] = 255;
    }
    return quorbel::graphics::Image::adopt(kWidth, kHeight, std::move(pixels));
}

void waitForQueue(KRContext& context) {
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
}

// Full-canvas textured quads drawn straight through the GPU layer into a target of the canvas's size, with
// the image nodes' pipeline bound by hand.
struct RawQuads {
    KRContext& context = sharedContext();
    std::shared_ptr<gpu::Texture> target;
    std::shared_ptr<RenderQuad> quad = std::make_shared<RenderQuad>(&context, float2{kWidth, kHeight});
    std::shared_ptr<gpu::RenderPipelineState> pipeline =
        context.pipelineStates->renderPipelineState({"vertex_default", "fragment_texture", std::nullopt});

    RawQuads() {
        auto descriptor =
            gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm, kWidth, kHeight, false);
        descriptor.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        target = context.device->makeTexture(descriptor);
    }

    // One pass over the cleared target drawing each texture over the whole canvas at `alpha`.
    void encode(gpu::CommandBuffer& commandBuffer, const std::vector<std::shared_ptr<gpu::Texture>>& textures,
                float alpha) const {
        const float2 viewport{kWidth, kHeight};
        const float3x3 world = float3x3Identity();
        const FragmentBlending blending{alpha, 0, true, 0};
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
        pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
        auto encoder = commandBuffer.makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBuffer(quad->vertexBuffer, 0, 0);
        encoder->setVertexBytes(&viewport, sizeof(viewport), 1);
        encoder->setVertexBytes(&world, sizeof(world), 2);
        encoder->setFragmentSamplerState(context.pipelineStates->defaultSampler(), 0);
        encoder->setFragmentBytes(&blending, sizeof(blending), 0);
        for (const auto& texture : textures) {
            encoder->setFragmentTexture(texture, 0);
            encoder->drawIndexedPrimitives(gpu::PrimitiveType::triangle, 6, gpu::IndexType::uint16,
                                           context.buffers->common->quadIndexBuffer, 0);
        }
        encoder->endEncoding();
    }
};

// N full-canvas textured quads: the floor any canvas frame sits on.
void BM_RawFill(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    RawQuads raw;
    auto image = KRImage::make(&raw.context, photo(1), gpu::TextureUsage::unknown, true);
    const std::vector<std::shared_ptr<gpu::Texture>> textures(static_cast<size_t>(layers), image->texture);
    for (auto _ : state) {
        auto commandBuffer = raw.context.commandQueue->makeCommandBuffer();
        raw.encode(*commandBuffer, textures, 1.0f);
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
    state.counters["pixels"] = static_cast<double>(layers) * kWidth * kHeight;
}

// N full-canvas quads, each drawing its own picture after one colour-adjustment pass over it into a texture
// made once: the floor of a frame whose adjustment slider moves.
void BM_RawFillAndAdjust(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    RawQuads raw;
    std::vector<std::shared_ptr<KRImage>> images;
    std::vector<std::shared_ptr<ColorAdjustmentsFilter>> filters;
    std::vector<std::shared_ptr<gpu::Texture>> adjusted;
    for (int i = 0; i < layers; ++i) {
        images.push_back(KRImage::make(&raw.context, photo(i), gpu::TextureUsage::unknown, true));
        auto filter = std::make_shared<ColorAdjustmentsFilter>(&raw.context);
        filter->input = images.back()->texture;
        filter->makeOutput();
        filters.push_back(filter);
        adjusted.push_back(filter->output);
    }
    float value = 0.5f;
    for (auto _ : state) {
        value = value > 0.9f ? 0.1f : value + 0.01f;
        auto commandBuffer = raw.context.commandQueue->makeCommandBuffer();
        auto compute = commandBuffer->makeComputeCommandEncoder();
        for (auto& filter : filters) {
            filter->setBrightness(value);
            filter->encode(*compute);
        }
        compute->endEncoding();
        raw.encode(*commandBuffer, adjusted, 0.8f);
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
}

struct CanvasScene {
    std::shared_ptr<ui::View> host = std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, kHeight});
    std::shared_ptr<ui::View> container = std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, kHeight});
    std::shared_ptr<KRCanvas> canvas;
    std::vector<std::shared_ptr<ColorAdjustmentsFilter>> adjustments;

    explicit CanvasScene(int layers) {
        auto& context = sharedContext();
        ui::Screen::main().configure({kWidth, kHeight}, 1);
        host->addSubview(container);
        canvas = KRCanvas::make(&context, container, ui::Size{kWidth, kHeight});
        container->layoutIfNeeded();
        for (int i = 0; i < layers; ++i) {
            auto node = std::make_shared<RenderImage>(
                KRImage::make(&context, photo(i), gpu::TextureUsage::unknown, true));
            auto filter = std::make_shared<ColorAdjustmentsFilter>(&context);
            filter->setBrightness(0.55f);
            filter->setSaturation(0.6f);
            filter->setHue(0.1f);
            node->filters->addFilter(filter);
            node->setAlpha(0.8f);
            adjustments.push_back(filter);
            canvas->addNode(node);
        }
    }

    void frame() {
        canvas->metalView->draw();
        waitForQueue(sharedContext());
        quorbel::foundation::RunLoop::main().runUntilIdle();
    }
};

// Adjustments written once: steady frames draw the filtered results.
void BM_CanvasFrame(benchmark::State& state) {
    CanvasScene scene(static_cast<int>(state.range(0)));
    scene.frame();
    for (auto _ : state) {
        scene.frame();
    }
    state.counters["pixels"] = static_cast<double>(state.range(0)) * kWidth * kHeight;
}

// An adjustment slider moving: every frame re-runs each layer's filter chain before drawing.
void BM_CanvasFrameAdjusting(benchmark::State& state) {
    CanvasScene scene(static_cast<int>(state.range(0)));
    float value = 0.5f;
    for (auto _ : state) {
        value = value > 0.9f ? 0.1f : value + 0.01f;
        for (auto& filter : scene.adjustments) {
            filter->setBrightness(value);
        }
        scene.frame();
    }
}

BENCHMARK(BM_RawFill)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFillAndAdjust)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrame)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrameAdjusting)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
