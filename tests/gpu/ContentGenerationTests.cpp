/*
 * Checks a texture's content generation counter against six ways of writing it: a render
 * attachment, a multisample resolve target, two kinds of texture blit, a buffer-to-texture blit
 * and a compute dispatch. Each case reads the counter three times: before recording, after
 * recording and after commit. A write must move it twice, while a read, as a sampled fragment
 * texture or as a blit source, must leave it where it started. A final check covers the CPU paths:
 * replace moves the counter and a pixel read-back does not.
 */
#include <functional>
#include <vector>

#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

constexpr float kGreen[4] = {0, 1, 0, 1};

using ContentGenerationTest = GpuTest;

// Every way the GPU layer offers to write a texture changes its content generation when the write is
// recorded, and again when its command buffer is committed (a reader that looked in between must see a
// change); a texture only read keeps its generation.
TEST_F(ContentGenerationTest, EveryWritePathChangesItAndReadsDoNot) {
    auto texture = makeTarget(4, 4);
    auto other = makeTarget(4, 4);
    // Four samples with render-target usage; it only feeds the resolve case, which writes into
    // texture.
    auto multisample = makeTarget(4, 4, 4, TextureUsage::renderTarget);
    // 64 bytes hold the 4 by 4 texture at 4 bytes per pixel, the size the buffer blits below rely
    // on.
    auto buffer = device->makeBuffer(64);
    auto fill = device->makeComputePipelineState(library->makeFunction("kernel_test_fill"));
    auto textured = makePipeline("vertex_test_quad", "fragment_test_texture");
    ASSERT_TRUE(texture && other && multisample && buffer && fill && textured);
    auto quad = makeQuad(0, 0, 4, 4, kGreen);

    using Record = std::function<void(CommandBuffer&)>;
    struct Case {
        const char* what;
        bool writes;
        Record record;
    };
    // The cases share one texture and run in order, so each case's before value is whatever the
    // previous case left.
    const Case cases[] = {
        {"render pass attachment", true,
         [&](CommandBuffer& commands) {
             commands.makeRenderCommandEncoder(passFor(texture, LoadAction::clear, {1, 0, 0, 1}))
                 ->endEncoding();
         }},
        {"multisample pass resolve target", true,
         [&](CommandBuffer& commands) {
             auto pass = passFor(multisample, LoadAction::clear, {1, 0, 0, 1});
             pass.colorAttachments[0].resolveTexture = texture;
             pass.colorAttachments[0].storeAction = StoreAction::storeAndMultisampleResolve;
             commands.makeRenderCommandEncoder(pass)->endEncoding();
         }},
        {"whole-texture blit destination", true,
         [&](CommandBuffer& commands) {
             auto blit = commands.makeBlitCommandEncoder();
             blit->copyFromTexture(other, texture);
             blit->endEncoding();
         }},
        {"region blit destination", true,
         [&](CommandBuffer& commands) {
             auto blit = commands.makeBlitCommandEncoder();
             // Copies a 2 by 2 block from other's origin into texture at (1,1); a partial write
             // must count like a whole one.
             blit->copyFromTexture(other, 0, 0, Origin{}, Size{2, 2, 1}, texture, 0, 0, Origin{1, 1, 0});
             blit->endEncoding();
         }},
        {"buffer-to-texture blit destination", true,
         [&](CommandBuffer& commands) {
             auto blit = commands.makeBlitCommandEncoder();
             // Row stride 16 bytes (4 pixels of 4 bytes) and image size 64 bytes, the whole
             // buffer.
             blit->copyFromBuffer(buffer, 0, 16, 64, Size{4, 4, 1}, texture, 0, 0, Origin{});
             blit->endEncoding();
         }},
        {"texture bound to a dispatch", true,
         [&](CommandBuffer& commands) {
             auto compute = commands.makeComputeCommandEncoder();
             compute->setComputePipelineState(fill);
             compute->setTexture(texture, 0);
             compute->setBytes(kGreen, sizeof(kGreen), 0);
             // One 4 by 4 threadgroup covers every pixel of the texture.
             compute->dispatchThreads(Size{4, 4, 1}, Size{4, 4, 1});
             compute->endEncoding();
         }},
        {"sampled by a draw", false,
         [&](CommandBuffer& commands) {
             // Draws into other, so texture is only sampled here.
             auto encoder = commands.makeRenderCommandEncoder(passFor(other, LoadAction::clear));
             encoder->setRenderPipelineState(textured);
             encoder->setFragmentTexture(texture, 0);
             drawQuad(*encoder, quad, 4, 4);
             encoder->endEncoding();
         }},
        {"blit source", false,
         [&](CommandBuffer& commands) {
             auto blit = commands.makeBlitCommandEncoder();
             blit->copyFromTexture(texture, other);
             // Copies texture into the buffer with the same 16 and 64 byte layout as the upload
             // case.
             blit->copyFromTexture(texture, 0, 0, Origin{}, Size{4, 4, 1}, buffer, 0, 16, 64);
             blit->endEncoding();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = texture->contentGeneration();
        auto commands = queue->makeCommandBuffer();
        c.record(*commands);
        const uint64_t recorded = texture->contentGeneration();
        commands->commit();
        const uint64_t committed = texture->contentGeneration();
        // Waiting keeps one case's work from still running when the next case takes its before
        // value.
        commands->waitUntilCompleted();
        if (c.writes) {
            EXPECT_NE(recorded, before);
            EXPECT_NE(committed, recorded);
        } else {
            EXPECT_EQ(committed, before);
        }
    }

    const uint64_t before = texture->contentGeneration();
    std::vector<BGRA> pixels(16, BGRA{1, 2, 3, 4});
    // 16 pixels at 16 bytes per row overwrite the whole 4 by 4 texture from the CPU.
    texture->replace(Region::make2D(0, 0, 4, 4), 0, pixels.data(), 16);
    EXPECT_NE(texture->contentGeneration(), before);
    const uint64_t replaced = texture->contentGeneration();
    // Read-back goes through getBytes, which must count as a read.
    readPixels(texture);
    EXPECT_EQ(texture->contentGeneration(), replaced);
}

} // namespace
} // namespace quorbel::gpu::testing
