// Fill rate of the GPU layer at the size of a portrait 1080p canvas, beside a CPU memcpy of the same bytes
// measured in the same run, and the cost of a blend that reads the destination against plain source-over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/gpu/GPU.h"

namespace quorbel::gpu {
namespace {

// Measures the time of one full-screen quad drawn over a 1080x1920 BGRA target. The quad is drawn
// with textured and with flat-colour source-over, and with a multiply blend that reads the
// destination through an input attachment or through a backdrop copy. One lazily built Scene holds
// the device, queue, target, source image, quad and sampler. Each benchmark builds a pipeline from
// the scene and passes it to runFrames, which draws one untimed frame and then times frames that
// each wait for completion. The time per frame is also divided by the time of a memcpy of the same
// bytes, measured once and cached, to give x_memcpy.
constexpr size_t kWidth = 1080;
constexpr size_t kHeight = 1920;
// Four bytes per BGRA pixel: 1080 * 1920 * 4 = 8,294,400 bytes, the amount each frame covers and
// each memcpy copies.
constexpr size_t kFrameBytes = kWidth * kHeight * 4;

// Eight floats, 32 bytes, per quad corner, in the order the vertex initialisers below fill them.
struct Vertex {
    float position[2];
    float uv[2];
    float color[4];
};

struct Scene {
    // Members initialise in declaration order, so device must stay first: queue and library are
    // both made from it.
    std::shared_ptr<Device> device = Device::systemDefault();
    std::shared_ptr<CommandQueue> queue = device->makeCommandQueue();
    std::shared_ptr<Library> library = device->makeDefaultLibrary();
    std::shared_ptr<Texture> target;
    std::shared_ptr<Texture> image;
    std::shared_ptr<Buffer> quad;
    std::shared_ptr<SamplerState> sampler;

    Scene() {
        auto descriptor =
            TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, kWidth, kHeight, false);
        descriptor.usage = TextureUsage(7);
        target = device->makeTexture(descriptor);
        // The same descriptor is reused for the source image, which is only sampled.
        descriptor.usage = TextureUsage::shaderRead;
        image = device->makeTexture(descriptor);
        // Fill the source with a repeating byte pattern, then give every pixel an alpha of 200.
        std::vector<uint8_t> pixels(kFrameBytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 200;
        // Clamp each colour channel to its alpha so the pixels are valid premultiplied colour, as
        // the source-over blend expects.
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                pixels[i + c] = std::min(pixels[i + c], pixels[i + 3]);
        // The row stride is kWidth * 4 because the vector has no row padding.
        image->replace(Region::make2D(0, 0, kWidth, kHeight), 0, pixels.data(), kWidth * 4);
        const float w = kWidth, h = kHeight;
        // Triangle-strip order (top-left, top-right, bottom-left, bottom-right) in pixel positions
        // covering the whole target, with the same half-transparent colour at every corner.
        const Vertex vertices[4] = {{{0, 0}, {0, 0}, {0.3f, 0.2f, 0.1f, 0.5f}},
                                    {{w, 0}, {1, 0}, {0.3f, 0.2f, 0.1f, 0.5f}},
                                    {{0, h}, {0, 1}, {0.3f, 0.2f, 0.1f, 0.5f}},
                                    {{w, h}, {1, 1}, {0.3f, 0.2f, 0.1f, 0.5f}}};
        quad = device->makeBuffer(vertices, sizeof(vertices));
        SamplerDescriptor samplerDescriptor;
        samplerDescriptor.magFilter = SamplerMinMagFilter::linear;
        sampler = device->makeSamplerState(samplerDescriptor);
    }

    // Pairs the shared vertex function with the named fragment function and scales the destination
    // by one minus source alpha. readsDestination and path choose how a blend that needs the
    // current target pixel obtains it. runFrames treats a null result as unavailable.
    std::shared_ptr<RenderPipelineState> pipeline(const char* fragment, bool readsDestination,
                                                  DestinationReadPath path = DestinationReadPath::automatic) {
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->makeFunction("vertex_test_quad");
        descriptor.fragmentFunction = library->makeFunction(fragment);
        auto& color = descriptor.colorAttachments[0];
        color.pixelFormat = PixelFormat::bgra8Unorm;
        color.isBlendingEnabled = true;
        color.destinationRGBBlendFactor = BlendFactor::oneMinusSourceAlpha;
        color.destinationAlphaBlendFactor = BlendFactor::oneMinusSourceAlpha;
        descriptor.readsDestination = readsDestination;
        descriptor.destinationReadPath = path;
        return device->makeRenderPipelineState(descriptor);
    }

    // One frame: load the target, draw the full-screen quad, wait for the GPU.
    void frame(const std::shared_ptr<RenderPipelineState>& state) {
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        // Load instead of clear keeps the previous frame's pixels, so every frame blends over real
        // content.
        pass.colorAttachments[0].loadAction = LoadAction::load;
        pass.colorAttachments[0].storeAction = StoreAction::store;
        auto commands = queue->makeCommandBuffer();
        auto encoder = commands->makeRenderCommandEncoder(pass);
        const float viewport[2] = {float(kWidth), float(kHeight)};
        encoder->setRenderPipelineState(state);
        encoder->setVertexBuffer(quad, 0, 0);
        // The target size in pixels goes to vertex buffer index 1, next to the quad at index 0.
        encoder->setVertexBytes(viewport, sizeof(viewport), 1);
        encoder->setFragmentTexture(image, 0);
        encoder->setFragmentSamplerState(sampler, 0);
        encoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4);
        encoder->endEncoding();
        commands->commit();
        // Waiting here makes each timed iteration include the GPU's whole work, not only the
        // encoding.
        commands->waitUntilCompleted();
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

double memcpySecondsPerFrame() {
    // The static lambda runs only on the first call, so every GPU benchmark divides by the same
    // memcpy time.
    static const double seconds = [] {
        std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
        std::memcpy(to.data(), from.data(), kFrameBytes);  // first touch of the pages, untimed
        const int rounds = 50;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        // Mean seconds over the 50 timed copies.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    }();
    return seconds;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reports frames per second and, as "x_memcpy", how many memcpy's of the frame one GPU frame costs.
void runFrames(benchmark::State& state, const std::shared_ptr<RenderPipelineState>& pipeline) {
    // A pipeline that failed to build skips the benchmark with an error instead of drawing.
    if (!pipeline) {
        state.SkipWithError("pipeline unavailable");
        return;
    }
    auto& s = scene();
    s.frame(pipeline); // warm-up: pipeline compilation happens outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        s.frame(pipeline);
    // Timed by hand with steady_clock across the whole loop. x_memcpy is then wall time per frame
    // over memcpy time: 4 ms per frame against a 2 ms memcpy reports 2.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / memcpySecondsPerFrame();
}

void BM_TexturedQuadSourceOver(benchmark::State& state) {
    runFrames(state, scene().pipeline("fragment_test_texture", false));
}
BENCHMARK(BM_TexturedQuadSourceOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorQuadSourceOver(benchmark::State& state) {
    runFrames(state, scene().pipeline("fragment_test_color", false));
}
BENCHMARK(BM_ColorQuadSourceOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultiplyInputAttachment(benchmark::State& state) {
    // The input-attachment path needs rasterization-order attachment access and is skipped without
    // it. The backdrop-copy variant below has no such check.
    if (!scene().device->supportsRasterizationOrderAttachmentAccess()) {
        state.SkipWithError("no rasterization-order attachment access");
        return;
    }
    runFrames(state, scene().pipeline("fragment_test_multiply", true, DestinationReadPath::inputAttachment));
}
BENCHMARK(BM_MultiplyInputAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultiplyBackdropCopy(benchmark::State& state) {
    runFrames(state, scene().pipeline("fragment_test_multiply", true, DestinationReadPath::backdropCopy));
}
BENCHMARK(BM_MultiplyBackdropCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quorbel::gpu

BENCHMARK_MAIN();
