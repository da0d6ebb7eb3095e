/*
 * Tests the rendering context and the parts it owns: the device-feature probe, shader-name
 * conversions, default options, the startup banner, the shared quad index buffer, the frame
 * semaphore, and the pipeline-state and shader-function caches. Most tests use the GpuTest
 * fixture's shared `context`. The probe and name tests need no device, and the death test builds
 * its own context. The pipeline tests use the build counters to tell a cached lookup from a fresh
 * build, so each step in them depends on the requests made before it.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace gpu = quorbel::gpu;
using enginetest::GpuTest;

namespace {

// The probe asks about every count from 1 to 11 in turn, even after a refusal, and keeps the
// largest accepted count. So {1, 2, 4, 16} gives 4 because 16 is never asked, an empty set falls
// back to 1, and {1, 11, 12} gives 11.
TEST(QVMetalCanvasDeviceFeatureSupport, MaxSampleCountIsLargestSupportedUpToEleven) {
    struct Case {
        std::set<size_t> supported;
        int expected;
    };
    for (const auto& c :
         {Case{{1, 2, 4}, 4}, Case{{1}, 1}, Case{{1, 2, 4, 16}, 4}, Case{{}, 1}, Case{{1, 11, 12}, 11}}) {
        std::vector<size_t> asked;
        // The family callback answers true only for common3; with that answer the test expects
        // nonUniformThreadgroupSize to be on.
        DeviceFeatureSupport probe([](gpu::GPUFamily f) { return f == gpu::GPUFamily::common3; },
                                   [&](size_t count) {
                                       asked.push_back(count);
                                       return c.supported.count(count) > 0;
                                   });
        EXPECT_EQ(probe.maxSampleCount, c.expected);
        EXPECT_TRUE(probe.nonUniformThreadgroupSize);
        // The recorded order proves there is no early exit and no question above 11.
        EXPECT_EQ(asked, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }
}

// fromRaw turns a shader function name into its enum case and gives nullopt for an unknown name;
// rawValue goes the other way. Case names need not match the text, as minmalInstanced shows.
TEST(QVMetalCanvasLibraryNames, ComputeShaderFromText) {
    EXPECT_EQ(Library::fromRaw<Library::ComputeShader>("compute_merge2"), Library::ComputeShader::merge2);
    EXPECT_EQ(Library::fromRaw<Library::ComputeShader>("compute_unknown"), std::nullopt);
    EXPECT_EQ(Library::fromRaw<Library::VertexShader>("vertex_default_instanced"),
              Library::VertexShader::minmalInstanced);
    EXPECT_EQ(Library::rawValue(Library::FragmentShader::textureMask), "fragment_texture_mask");
    EXPECT_EQ(Library::rawValue(Library::ComputeShader::colorAdjustments), "compute_color_adjustments");
}

class QVMetalCanvasContextTest : public GpuTest {};

TEST_F(QVMetalCanvasContextTest, DefaultOptionsAndSharedInstance) {
    const auto& options = *context->options;
    // The raw enum value is compared as a number.
    EXPECT_EQ(static_cast<uint32_t>(options.colorPixelFormat), 80u);
    EXPECT_EQ(options.preferredFPS, 120);
    EXPECT_EQ(options.clearColor.red, 0);
    EXPECT_EQ(options.clearColor.alpha, 1);
    EXPECT_EQ(options.sampleCount, 1);
    EXPECT_TRUE(options.captureFramebuffer);
    EXPECT_EQ(context->preferredFPS(), 120);

    // The context holds the Options object it is given by shared pointer. Writes made after
    // construction are therefore seen by both the context and its pipeline states.
    auto given = std::make_shared<KRContext::Options>();
    auto other = std::make_shared<KRContext>(given);
    given->sampleCount = 4;
    given->preferredFPS = 30;
    EXPECT_EQ(other->options.get(), given.get());
    EXPECT_EQ(other->pipelineStates->options().get(), given.get());
    EXPECT_EQ(other->preferredFPS(), 30);
}

TEST_F(QVMetalCanvasContextTest, BannerNamesTheCurrentVersion) {
    // Each KRContext construction prints one banner line with KRContextInfo::version as it stands
    // at that moment. That is why the second line shows the temporarily set value.
    testing::internal::CaptureStdout();
    KRContext first;
    const std::string saved = KRContextInfo::version;
    KRContextInfo::version = "9.9";
    KRContext second;
    KRContextInfo::version = saved;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "using Talvo Metal Canvas version 0.1\nusing Talvo Metal Canvas version 9.9\n");
}

TEST_F(QVMetalCanvasContextTest, SharedQuadIndexBuffer) {
    const auto& common = *context->buffers->common;
    ASSERT_TRUE(common.quadIndexBuffer);
    // 12 bytes hold six 16-bit indices, which form the two triangles 0-1-2 and 2-3-0 sharing the
    // diagonal 0-2.
    ASSERT_EQ(common.quadIndexBuffer->length(), 12u);
    uint16_t indices[6];
    std::memcpy(indices, common.quadIndexBuffer->contents(), sizeof(indices));
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(common.indicesCount, 6);
    EXPECT_EQ(context->buffers->maxInflightBuffers, 3);
}

// The semaphore starts at 3, matching maxInflightBuffers. Three zero-timeout waits succeed, the
// fourth times out after 0.05 s, and one signal frees exactly one slot.
TEST_F(QVMetalCanvasContextTest, FrameGateLetsThreeFramesThrough) {
    auto& gate = *context->buffers->frameBoundarySemaphore;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gate.wait(0.0), quorbel::foundation::DispatchTimeoutResult::success);
    }
    EXPECT_EQ(gate.wait(0.05), quorbel::foundation::DispatchTimeoutResult::timedOut);
    gate.signal();
    EXPECT_EQ(gate.wait(0.0), quorbel::foundation::DispatchTimeoutResult::success);
}

TEST_F(QVMetalCanvasContextTest, RenderPipelinesAreBuiltOncePerDescriptor) {
    auto& states = *context->pipelineStates;
    // A nullopt sample count means the build takes options->sampleCount at build time; the
    // descriptor as a whole is the cache key.
    const PipelineStates::RenderDescriptor plain{"vertex_default", "fragment_default", std::nullopt};
    auto first = states.renderPipelineState(plain);
    ASSERT_TRUE(first);
    EXPECT_EQ(states.renderPipelineState(plain), first);
    EXPECT_EQ(states.renderPipelineBuildCount(), 1u);
    EXPECT_EQ(first->rasterSampleCount(), 1u);

    // An explicit count is another key; a changed option reaches only descriptors built afterwards.
    auto explicitFour = states.renderPipelineState({"vertex_default", "fragment_default", 4});
    ASSERT_TRUE(explicitFour);
    EXPECT_EQ(explicitFour->rasterSampleCount(), 4u);
    // Raising the option does not rebuild the cached plain pipeline, but the new descriptor picks
    // up 4. That makes three builds: plain, explicitFour and later.
    context->options->sampleCount = 4;
    EXPECT_EQ(states.renderPipelineState(plain), first);
    auto later = states.renderPipelineState({"vertex_default", "fragment_texture", std::nullopt});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->rasterSampleCount(), 4u);
    EXPECT_EQ(states.renderPipelineBuildCount(), 3u);
}

// A sample count of 3 is refused. Failures are not cached, so each request builds again and two
// requests count two builds.
TEST_F(QVMetalCanvasContextTest, RefusedPipelineIsRetriedOnEveryRequest) {
    auto& states = *context->pipelineStates;
    const PipelineStates::RenderDescriptor unsupported{"vertex_default", "fragment_default", 3};
    EXPECT_EQ(states.renderPipelineState(unsupported), nullptr);
    EXPECT_EQ(states.renderPipelineState(unsupported), nullptr);
    EXPECT_EQ(states.renderPipelineBuildCount(), 2u);
}

TEST_F(QVMetalCanvasContextTest, ComputePipelinesAreCachedAndFunctionsResolvedOnce) {
    auto& states = *context->pipelineStates;
    auto fill = states.computePipelineState({"compute_fill"});
    ASSERT_TRUE(fill);
    EXPECT_EQ(states.computePipelineState({"compute_fill"}), fill);
    EXPECT_EQ(states.computePipelineBuildCount(), 1u);
    // Two pipeline requests resolved the function only once, so the library's dictionary holds a
    // single entry.
    EXPECT_EQ(context->library->dictionary().size(), 1u);
    EXPECT_EQ(context->library->function("compute_fill"), context->library->dictionary().at("compute_fill"));
}

TEST_F(QVMetalCanvasContextTest, EveryNamedShaderFunctionExists) {
    for (const char* name :
         {"vertex_default", "vertex_default_instanced", "vertex_brush_displace_instanced", "fragment_default",
          "fragment_texture", "fragment_texture_mask", "fragment_texture_displace",
          "fragment_texture_mask_displace", "fragment_brush_displace", "compute_saturation",
          "compute_contrast", "compute_hue", "compute_brightness", "compute_color_adjustments",
          "compute_fill", "compute_merge", "compute_merge2"}) {
        // Each name is looked up directly in the default library, bypassing the function cache.
        EXPECT_TRUE(context->device->makeDefaultLibrary()->findFunction(name)) << name;
    }
}

TEST(QVMetalCanvasContextDeathTest, MissingShaderFunctionIsFatal) {
    // The threadsafe style re-runs the test binary in the child process. The death is expected to
    // print the missing name.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            KRContext context;
            context.library->function("fragment_missing");
        },
        "fragment_missing");
}

} // namespace
