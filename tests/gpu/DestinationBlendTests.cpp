/*
 * Renders one multiply blend through two destination read paths, an input attachment and a
 * backdrop copy, at one and four samples. The pixels are checked against colours computed on the
 * CPU and against each other. The fixture's render draws a yellow backdrop with a source-over
 * pipeline, then two overlapping multiply quads with a pipeline set to the requested path, and
 * returns the resolved pixels. multiply and toBGRA compute the expected values from premultiplied
 * RGBA floats. A second test checks that a device without rasterization-order access picks the
 * backdrop copy itself and refuses the input attachment.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

// One rendering: the destination read path the multiply pipeline asks for, and the sample count of
// the target.
struct Case {
    DestinationReadPath path;
    size_t samples;
};

class DestinationBlendTest : public GpuTest {
protected:
    // A backdrop with two colours (opaque blue-ish left, half-transparent yellow over it on the right), then
    // two overlapping multiply draws, the second reading what the first wrote.
    std::vector<BGRA> render(const Case& c) {
        auto target =
            makeTarget(16, 8, c.samples, c.samples > 1 ? TextureUsage::renderTarget : TextureUsage(7));
        // With one sample the target is read back directly; with more, a separate single-sample
        // texture receives the resolve.
        auto resolved = c.samples > 1 ? makeTarget(16, 8) : target;
        auto plain = makePipeline("vertex_test_quad", "fragment_test_color", c.samples);
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->makeFunction("vertex_test_quad");
        descriptor.fragmentFunction = library->makeFunction("fragment_test_multiply");
        descriptor.rasterSampleCount = c.samples;
        descriptor.colorAttachments[0].pixelFormat = PixelFormat::bgra8Unorm;
        descriptor.readsDestination = true;
        descriptor.destinationReadPath = c.path;
        auto multiply = device->makeRenderPipelineState(descriptor);
        // EXPECT rather than ASSERT because the function returns a value; on failure it returns an
        // empty vector, which the caller's size assertion then catches.
        EXPECT_TRUE(target && resolved && plain && multiply);
        if (!multiply)
            return {};
        // The pipeline must report exactly the path it was asked for.
        EXPECT_EQ(multiply->destinationReadPath(), c.path);

        RenderPassDescriptor pass = passFor(target, LoadAction::clear, {0.2, 0.4, 0.8, 1});
        if (c.samples > 1) {
            pass.colorAttachments[0].resolveTexture = resolved;
            pass.colorAttachments[0].storeAction = StoreAction::multisampleResolve;
        }
        const float yellow[4] = {0.5f, 0.5f, 0, 0.5f};
        const float source[4] = {0.3f, 0.15f, 0.45f, 0.5f};
        const float second[4] = {0.8f, 0.1f, 0.1f, 0.8f};
        auto commands = queue->makeCommandBuffer();
        auto encoder = commands->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(plain);
        // Draw order matters: the first multiply reads the backdrop including the yellow, and the
        // second reads what the first wrote where they overlap (x 2 to 14, y 4 to 8).
        drawQuad(*encoder, makeQuad(8, 0, 16, 8, yellow), 16, 8);
        encoder->setRenderPipelineState(multiply);
        drawQuad(*encoder, makeQuad(2, 0, 14, 8, source), 16, 8);
        drawQuad(*encoder, makeQuad(0, 4, 16, 8, second), 16, 8);
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        // Files are named like multiply_copy_4x, one per path and sample count.
        savePNG(std::string("multiply_") +
                    (c.path == DestinationReadPath::inputAttachment ? "input" : "copy") + "_" +
                    std::to_string(c.samples) + "x",
                resolved);
        return readPixels(resolved);
    }
};

// Premultiplied multiply of s over d.
std::array<float, 4> multiply(std::array<float, 4> s, std::array<float, 4> d) {
    std::array<float, 4> r{};
    for (int i = 0; i < 3; ++i)
        r[i] = s[i] * d[i] + s[i] * (1 - d[3]) + d[i] * (1 - s[3]);
    // Plain source-over alpha; over an opaque backdrop it stays 1, as 0.5 + 1 - 0.5 shows.
    r[3] = s[3] + d[3] - s[3] * d[3];
    return r;
}

BGRA toBGRA(std::array<float, 4> c) {
    // Clamps, then rounds to nearest, so 0.16 gives lround(40.8) = 41.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Inputs are RGBA, so red and blue swap places for the BGRA layout.
    return {byte(c[2]), byte(c[1]), byte(c[0]), byte(c[3])};
}

TEST_F(DestinationBlendTest, BothWaysOfReadingTheDestinationGiveTheSamePixels) {
    std::vector<Case> cases;
    for (size_t samples : {size_t(1), size_t(4)}) {
        if (!device->supportsTextureSampleCount(samples))
            continue;
        // The input attachment path is tested only where the device offers rasterization-order
        // access; the backdrop copy runs on every supported sample count.
        if (device->supportsRasterizationOrderAttachmentAccess())
            cases.push_back({DestinationReadPath::inputAttachment, samples});
        cases.push_back({DestinationReadPath::backdropCopy, samples});
    }

    // Expected colours of the four regions, computed on the CPU.
    const std::array<float, 4> clear{0.2f, 0.4f, 0.8f, 1}, yellow{0.5f, 0.5f, 0, 0.5f};
    const std::array<float, 4> source{0.3f, 0.15f, 0.45f, 0.5f}, second{0.8f, 0.1f, 0.1f, 0.8f};
    std::array<float, 4> yellowOverClear{};
    for (int i = 0; i < 4; ++i)
        yellowOverClear[i] = yellow[i] + clear[i] * (1 - yellow[3]);
    // Sample points: (4,1) lies under the first multiply quad only, (11,1) under it and the
    // yellow, (4,6) under both multiply quads, and (0,6) left of the first quad's x = 2 edge, so
    // only the second covers it.
    const BGRA leftTop = toBGRA(multiply(source, clear));
    const BGRA rightTop = toBGRA(multiply(source, yellowOverClear));
    const BGRA leftBottom = toBGRA(multiply(second, multiply(source, clear)));
    const BGRA edgeBottom = toBGRA(multiply(second, clear));

    // Per sample count, the first path's pixels; the other path must match them.
    std::map<size_t, std::vector<BGRA>> firstBySamples;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "path " << int(c.path) << ", " << c.samples << " samples");
        const auto pixels = render(c);
        ASSERT_EQ(pixels.size(), 16u * 8u);
        auto at = [&](int x, int y) { return pixels[y * 16 + x]; };
        EXPECT_TRUE(near(at(4, 1), leftTop));
        EXPECT_TRUE(near(at(11, 1), rightTop));
        EXPECT_TRUE(near(at(4, 6), leftBottom));
        EXPECT_TRUE(near(at(0, 6), edgeBottom));
        // emplace keeps the first path's pixels for each sample count; a later path finds that
        // entry and is compared pixel by pixel at tolerance 1, stricter than the default 2. With
        // only one supported path there is nothing to compare.
        const auto [first, inserted] = firstBySamples.emplace(c.samples, pixels);
        if (!inserted) {
            for (size_t i = 0; i < pixels.size(); ++i)
                ASSERT_TRUE(near(pixels[i], first->second[i], 1)) << "pixel " << i;
        }
    }
}

TEST_F(DestinationBlendTest, WithoutRasterizationOrderAccessTheBackdropIsCopied) {
    DeviceOptions options;
    options.validation = true;
    // This makes the device report no rasterization-order access, which the next check confirms.
    options.allowRasterizationOrderAccess = false;
    auto plainDevice = Device::make(options);
    ASSERT_TRUE(plainDevice);
    EXPECT_FALSE(plainDevice->supportsRasterizationOrderAttachmentAccess());
    auto plainLibrary = plainDevice->makeDefaultLibrary();
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = plainLibrary->makeFunction("vertex_test_quad");
    descriptor.fragmentFunction = plainLibrary->makeFunction("fragment_test_multiply");
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::bgra8Unorm;
    descriptor.readsDestination = true;
    // No path is set here; the device must settle on the backdrop copy itself.
    auto automatic = plainDevice->makeRenderPipelineState(descriptor);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->destinationReadPath(), DestinationReadPath::backdropCopy);
    descriptor.destinationReadPath = DestinationReadPath::inputAttachment;
    EXPECT_FALSE(plainDevice->makeRenderPipelineState(descriptor));
    // This device is not the fixture's, so its validation messages are checked here; the refused
    // pipeline must fail without raising any.
    EXPECT_EQ(plainDevice->validationMessageCount(), 0u);
}

} // namespace
} // namespace quorbel::gpu::testing
