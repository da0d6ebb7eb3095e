/*
 * Drives the GPU layer end to end through the GpuTest fixture. Each test builds render targets and
 * pipelines and encodes passes on command buffers from the shared queue. It commits them, waits on
 * the last one, then reads the target back and checks chosen pixels. Colours given to passFor and
 * the k-arrays are red, green, blue, alpha floats. Read-back pixels and BGRA literals list blue,
 * green, red, alpha bytes, so {0, 0, 255, 255} is opaque red. The tests rely on waiting for the
 * last command buffer being enough to see the work of earlier ones committed to the same queue.
 */
#include <cstring>

#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

// Quad colours passed to makeQuad, as red, green, blue, alpha floats.
constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kGreen[4] = {0, 1, 0, 1};
constexpr float kBlue[4] = {0, 0, 1, 1};

using RenderTest = GpuTest;

// Two command buffers write the same target, and only the second is waited on. The first draws
// green over texels (0,0) to (8,8) on a red clear, and the second draws blue over (8,8) to
// (16,16). Texel 0 coming out green shows that viewport y 0 maps to row 0 of the texture.
TEST_F(RenderTest, ClearThenLoadKeepsEarlierPassesAndViewportOriginIsTopLeft) {
    auto target = makeTarget(16, 16);
    auto pipeline = makePipeline("vertex_test_quad", "fragment_test_color");
    ASSERT_TRUE(target && pipeline);

    // First command buffer: clear to red, green over the top-left quadrant.
    auto first = queue->makeCommandBuffer();
    auto encoder = first->makeRenderCommandEncoder(passFor(target, LoadAction::clear, {1, 0, 0, 1}));
    encoder->setRenderPipelineState(pipeline);
    drawQuad(*encoder, makeQuad(0, 0, 8, 8, kGreen), 16, 16);
    encoder->endEncoding();
    first->commit();
    // Second: load, blue over the bottom-right quadrant.
    auto second = queue->makeCommandBuffer();
    // LoadAction::load keeps the red and green stored by the first buffer, which was committed but
    // never waited on, so queue order alone has to put it first.
    encoder = second->makeRenderCommandEncoder(passFor(target, LoadAction::load));
    encoder->setRenderPipelineState(pipeline);
    drawQuad(*encoder, makeQuad(8, 8, 16, 16, kBlue), 16, 16);
    encoder->endEncoding();
    second->commit();
    second->waitUntilCompleted();
    savePNG("clear_then_load", target);

    // Pixels are row-major, index y * 16 + x: 15 is (15,0), 240 is (0,15) and 255 is (15,15).
    auto pixels = readPixels(target);
    EXPECT_TRUE(near(pixels[0], {0, 255, 0, 255}));            // texel row 0 = viewport y 0
    EXPECT_TRUE(near(pixels[15], {0, 0, 255, 255}));           // top right: the clear colour
    EXPECT_TRUE(near(pixels[15 * 16], {0, 0, 255, 255}));      // bottom left
    EXPECT_TRUE(near(pixels[15 * 16 + 15], {255, 0, 0, 255})); // bottom right: blue

    // A later clear replaces everything.
    auto third = queue->makeCommandBuffer();
    // A pass with no draws still runs its clear action, and the tolerance 0 below demands exact
    // zeros.
    third->makeRenderCommandEncoder(passFor(target, LoadAction::clear, {0, 0, 0, 0}))->endEncoding();
    third->commit();
    third->waitUntilCompleted();
    for (const auto& pixel : readPixels(target))
        ASSERT_TRUE(near(pixel, {0, 0, 0, 0}, 0));
}

// Premultiplied source-over: the texel alpha of 128 keeps 255 * (1 - 128/255) = 127 of the blue
// clear and adds 128 of red. That gives BGRA {127, 0, 128, 255} at every pixel, because the
// uniform 2x2 texture covers the whole 8x8 quad.
TEST_F(RenderTest, TexturedQuadBlendsPremultipliedOverTheTarget) {
    auto target = makeTarget(8, 8);
    auto image =
        device->makeTexture(TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 2, 2, false));
    ASSERT_TRUE(target && image);
    // 50% red, premultiplied, in BGRA byte order.
    const BGRA halfRed[4] = {{0, 0, 128, 128}, {0, 0, 128, 128}, {0, 0, 128, 128}, {0, 0, 128, 128}};
    // A bytesPerRow of 8 is two 4-byte texels.
    image->replace(Region::make2D(0, 0, 2, 2), 0, halfRed, 8);
    auto pipeline = makePipeline("vertex_test_quad", "fragment_test_texture");
    SamplerDescriptor samplerDescriptor;
    // A default-constructed descriptor is enough here, because a uniform texture samples to the
    // same colour under any filter.
    auto sampler = device->makeSamplerState(samplerDescriptor);

    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear, {0, 0, 1, 1}));
    encoder->setFragmentTexture(image, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->setRenderPipelineState(pipeline);
    drawQuad(*encoder, makeQuad(0, 0, 8, 8, kRed), 8, 8);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    savePNG("textured_quad", target);

    for (const auto& pixel : readPixels(target))
        ASSERT_TRUE(near(pixel, {127, 0, 128, 255}));
}

// Draw order on a blue clear: the colour pipeline paints the top half red, the texture pipeline
// paints the left half green, then the right half is drawn with no texture. So (0,0) ends green,
// (7,0) stays red and (7,7) stays blue.
TEST_F(RenderTest, BindingsOutliveAPipelineChangeAndAMissingTextureReadsTransparentBlack) {
    auto target = makeTarget(8, 8);
    auto image =
        device->makeTexture(TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 1, 1, false));
    const BGRA green{0, 255, 0, 255};
    // A single texel, 4 bytes per row.
    image->replace(Region::make2D(0, 0, 1, 1), 0, &green, 4);
    auto colorPipeline = makePipeline("vertex_test_quad", "fragment_test_color");
    auto texturePipeline = makePipeline("vertex_test_quad", "fragment_test_texture");

    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear, {0, 0, 1, 1}));
    // Texture and sampler are bound before any pipeline, then survive two pipeline changes.
    encoder->setFragmentTexture(image, 0);
    // Bound before any pipeline is set; the textured draw after the second pipeline change still
    // reads it.
    encoder->setFragmentSamplerState(device->makeSamplerState(SamplerDescriptor{}), 0);
    encoder->setRenderPipelineState(colorPipeline);
    drawQuad(*encoder, makeQuad(0, 0, 8, 4, kRed), 8, 8);
    encoder->setRenderPipelineState(texturePipeline);
    drawQuad(*encoder, makeQuad(0, 0, 4, 8, kRed), 8, 8);
    // Unbinding leaves a transparent texture: the right half keeps its colours.
    encoder->setFragmentTexture(nullptr, 0);
    drawQuad(*encoder, makeQuad(4, 0, 8, 8, kRed), 8, 8);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    auto pixels = readPixels(target);
    EXPECT_TRUE(near(pixels[0], {0, 255, 0, 255}));         // textured over red
    EXPECT_TRUE(near(pixels[7], {0, 0, 255, 255}));         // red, untouched by the unbound draw
    EXPECT_TRUE(near(pixels[7 * 8 + 7], {255, 0, 0, 255})); // clear colour
}

// Instance offsets sit at vertex index 2. First they are four inline float4 rows that move a 4x4
// red quad to (0,0), (8,0), (0,8) and (8,8). Then they are a two-row buffer that puts green at
// (0,0) and (8,8). The z and w of every row are zero.
TEST_F(RenderTest, InstancedAndIndexedDrawsTakeOffsetsFromBytesOrABufferAtTheSameIndex) {
    auto target = makeTarget(16, 16);
    auto pipeline = makePipeline("vertex_test_quad", "fragment_test_color");
    auto red = makeQuad(0, 0, 4, 4, kRed);
    auto green = makeQuad(0, 0, 4, 4, kGreen);
    const float byteOffsets[4][4] = {{0, 0, 0, 0}, {8, 0, 0, 0}, {0, 8, 0, 0}, {8, 8, 0, 0}};
    const float bufferOffsets[2][4] = {{0, 0, 0, 0}, {8, 8, 0, 0}};
    auto offsets = device->makeBuffer(bufferOffsets, sizeof(bufferOffsets));

    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear));
    encoder->setRenderPipelineState(pipeline);
    // Index 2 is the slot the indexed draw later rebinds with a buffer, so the buffer has to take
    // over from these bytes.
    encoder->setVertexBytes(byteOffsets, sizeof(byteOffsets), 2);
    // The last argument, 4, matches the four offset rows.
    drawQuad(*encoder, red, 16, 16, 4);
    // The second draw is indexed, as the engine draws its quads.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The offsets at index 2 and the vertices at index 0 are rebound here; nothing else changes
    // before the indexed draw.
    encoder->setVertexBuffer(offsets, 0, 2);
    encoder->setVertexBuffer(green, 0, 0);
    // Six uint16 indices from offset 0 of a new buffer, drawn as 2 instances.
    encoder->drawIndexedPrimitives(PrimitiveType::triangle, 6, IndexType::uint16,
                                   device->makeBuffer(indices, sizeof(indices)), 0, 2);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    savePNG("instances", target);

    auto pixels = readPixels(target);
    // Each probe lies inside a 4x4 cell. (1,1) and (9,9) were drawn over in green, (9,1) and (1,9)
    // keep their red, and (5,5) and (13,13) lie in gaps that keep the transparent black clear.
    auto at = [&](int x, int y) { return pixels[y * 16 + x]; };
    EXPECT_TRUE(near(at(1, 1), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(9, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(1, 9), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(9, 9), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(5, 5), {0, 0, 0, 0}));
    EXPECT_TRUE(near(at(13, 13), {0, 0, 0, 0}));
}

// Pixel centre x + 0.5 maps to u = (x + 0.5) / 4, which is texel coordinate 2u, with texel centres
// at 0.5 and 1.5. x = 1 gives 0.75, a quarter of the way to white, so 64; x = 2 gives 1.25, so
// 191. x = 3 gives 1.75, past the last centre, so 255. Beyond u = 1 the mirror mode reflects the
// coordinate, which yields the reversed sequence.
TEST_F(RenderTest, SamplerMagnifiesLinearlyAndMirrorsOutsideTheTexture) {
    // Black | white, drawn over 8 pixels with u running from 0 to 2: the second half is the mirror image.
    auto image = makeTarget(2, 1, 1, TextureUsage::shaderRead);
    const BGRA texels[2] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    image->replace(Region::make2D(0, 0, 2, 1), 0, texels, 8);
    auto target = makeTarget(8, 1);
    // Each vertex holds a position in pixels, a texture coordinate and a colour, ordered top-left,
    // top-right, bottom-left, bottom-right.
    const Vertex vertices[4] = {{{0, 0}, {0, 0}, {1, 1, 1, 1}},
                                {{8, 0}, {2, 0}, {1, 1, 1, 1}},
                                {{0, 1}, {0, 1}, {1, 1, 1, 1}},
                                {{8, 1}, {2, 1}, {1, 1, 1, 1}}};
    SamplerDescriptor sampler;
    // Only magnification happens here, so minFilter has no effect; the linear magFilter produces
    // the 64 and 191 steps.
    sampler.minFilter = SamplerMinMagFilter::nearest;
    sampler.magFilter = SamplerMinMagFilter::linear;
    sampler.sAddressMode = SamplerAddressMode::mirrorRepeat;
    sampler.tAddressMode = SamplerAddressMode::mirrorRepeat;

    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear));
    encoder->setRenderPipelineState(makePipeline("vertex_test_quad", "fragment_test_texture"));
    encoder->setFragmentTexture(image, 0);
    encoder->setFragmentSamplerState(device->makeSamplerState(sampler), 0);
    drawQuad(*encoder, device->makeBuffer(vertices, sizeof(vertices)), 8, 1);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const uint8_t expected[8] = {0, 64, 191, 255, 255, 191, 64, 0};
    const auto pixels = readPixels(target);
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(near(pixels[x], {expected[x], expected[x], expected[x], 255})) << "x " << x;
}

// A 4-sample pass is resolved into a single-sample texture. A draw whose pipeline has the wrong
// sample count is skipped and counted. Then the triangle (0,0), (16,0), (0,16) is drawn with the
// matching pipeline. Pixel (7,8) has its centre at (7.5, 8.5), on the hypotenuse x + y = 16, so
// only part of its samples are covered.
TEST_F(RenderTest, MultisampledPassResolvesEdgesAndSkipsDrawsOfAnotherSampleCount) {
    if (!device->supportsTextureSampleCount(4))
        GTEST_SKIP() << "no 4x multisampling";
    auto samples = makeTarget(16, 16, 4, TextureUsage::renderTarget);
    auto resolved = makeTarget(16, 16);
    auto pipeline = makePipeline("vertex_test_quad", "fragment_test_color", 4);
    auto singleSample = makePipeline("vertex_test_quad", "fragment_test_color", 1);
    ASSERT_TRUE(samples && resolved && pipeline && singleSample);
    const float white[4] = {1, 1, 1, 1};

    RenderPassDescriptor pass = passFor(samples, LoadAction::clear, {0, 0, 0, 1});
    // The resolve texture receives the averaged samples only because the store action is
    // multisampleResolve.
    pass.colorAttachments[0].resolveTexture = resolved;
    pass.colorAttachments[0].storeAction = StoreAction::multisampleResolve;
    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(singleSample);
    drawQuad(*encoder, makeQuad(0, 0, 16, 16, white), 16, 16);
    // Checked right after the draw call and before endEncoding, so the skip is decided while
    // encoding.
    EXPECT_EQ(encoder->skippedDrawCount(), 1u);
    encoder->setRenderPipelineState(pipeline);
    // The upper-left triangle of the square: the first three strip vertices.
    const float viewport[2] = {16, 16};
    // Bound by hand instead of through drawQuad so that only three vertices are drawn. Index 1
    // carries the viewport size in pixels as two floats.
    encoder->setVertexBuffer(makeQuad(0, 0, 16, 16, white), 0, 0);
    encoder->setVertexBytes(viewport, sizeof(viewport), 1);
    encoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    savePNG("msaa_resolve", resolved);

    auto pixels = readPixels(resolved);
    // (2,2) is well inside the triangle; (14,14) is well outside it, where the opaque black clear
    // remains.
    EXPECT_TRUE(near(pixels[2 * 16 + 2], {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixels[14 * 16 + 14], {0, 0, 0, 255}));
    // On the diagonal some samples are covered and some are not.
    const BGRA edge = pixels[8 * 16 + 7];
    EXPECT_GT(edge.r, 40);
    EXPECT_LT(edge.r, 215);
}

// A blit in one command buffer must land before the next buffer's draw samples the texture. A
// replace() issued after a commit, with no wait, must miss that committed draw but reach the next
// one. So the first target must stay blue and the second must turn green.
TEST_F(RenderTest, UploadsAreSeenByDrawsOfLaterCommandBuffers) {
    auto image = makeTarget(4, 4, 1, TextureUsage::shaderRead);
    auto target = makeTarget(4, 4);
    // 64 bytes: a 4x4 texture of 4-byte texels, written through contents().
    auto staging = device->makeBuffer(4 * 4 * 4);
    auto* bytes = static_cast<BGRA*>(staging->contents());
    for (int i = 0; i < 16; ++i)
        bytes[i] = {255, 0, 0, 255}; // blue

    // Buffer to texture in one command buffer, sampled by the next; nothing waits in between.
    auto upload = queue->makeCommandBuffer();
    auto blit = upload->makeBlitCommandEncoder();
    // bytesPerRow 16 and bytesPerImage 64 describe the tightly packed 4x4 staging data, copied to
    // slice 0, level 0, at the origin.
    blit->copyFromBuffer(staging, 0, 16, 64, Size{4, 4, 1}, image, 0, 0, Origin{});
    blit->endEncoding();
    upload->commit();

    auto draw = queue->makeCommandBuffer();
    auto encoder = draw->makeRenderCommandEncoder(passFor(target, LoadAction::clear));
    // No sampler is bound in either draw; the texture is uniform, so any filtering gives the same
    // colour.
    encoder->setRenderPipelineState(makePipeline("vertex_test_quad", "fragment_test_texture"));
    encoder->setFragmentTexture(image, 0);
    drawQuad(*encoder, makeQuad(0, 0, 4, 4, kRed), 4, 4);
    encoder->endEncoding();
    draw->commit();
    // replace() after that commit lands before the next command buffer.
    std::vector<BGRA> greens(16, BGRA{0, 255, 0, 255});
    // bytesPerRow 16 again; this write is issued while the first draw may still be pending.
    image->replace(Region::make2D(0, 0, 4, 4), 0, greens.data(), 16);
    auto second = makeTarget(4, 4);
    auto redraw = queue->makeCommandBuffer();
    encoder = redraw->makeRenderCommandEncoder(passFor(second, LoadAction::clear));
    encoder->setRenderPipelineState(makePipeline("vertex_test_quad", "fragment_test_texture"));
    encoder->setFragmentTexture(image, 0);
    drawQuad(*encoder, makeQuad(0, 0, 4, 4, kRed), 4, 4);
    encoder->endEncoding();
    redraw->commit();
    redraw->waitUntilCompleted();

    // Blue in the first target shows that the later replace() did not reach the draw committed
    // before it.
    for (const auto& pixel : readPixels(target))
        ASSERT_TRUE(near(pixel, {255, 0, 0, 255}));
    for (const auto& pixel : readPixels(second))
        ASSERT_TRUE(near(pixel, {0, 255, 0, 255}));
}

// A MetalLayer with no presentation surface hands out drawables headless. Presenting must leave
// the texture readable, and a texture may be reused only once the test no longer holds it.
TEST_F(RenderTest, HeadlessDrawableStaysReadableAfterPresentAndIsReusedWhenFree) {
    auto layer = MetalLayer::make(device);
    layer->drawableSize = Size{8, 8, 1};
    auto drawable = layer->nextDrawable();
    ASSERT_TRUE(drawable);
    auto commands = queue->makeCommandBuffer();
    auto encoder =
        commands->makeRenderCommandEncoder(passFor(drawable->texture(), LoadAction::clear, {0, 1, 0, 1}));
    encoder->endEncoding();
    // present is recorded before commit.
    commands->present(drawable);
    commands->commit();
    commands->waitUntilCompleted();
    auto lastFrame = drawable->texture();
    for (const auto& pixel : readPixels(lastFrame))
        ASSERT_TRUE(near(pixel, {0, 255, 0, 255}));

    // The kept texture is not handed out again; once let go it is.
    drawable.reset();
    commands.reset();
    encoder.reset();
    auto next = layer->nextDrawable();
    EXPECT_NE(next->texture(), lastFrame);
    const Texture* kept = lastFrame.get();
    lastFrame.reset();
    next.reset();
    auto again = layer->nextDrawable();
    auto another = layer->nextDrawable();
    // Either of the next two drawables may get the freed texture, since this test does not fix the
    // order in which the layer hands textures out.
    EXPECT_TRUE(again->texture().get() == kept || another->texture().get() == kept);
}

} // namespace
} // namespace quorbel::gpu::testing
