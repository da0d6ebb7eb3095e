/*
 * Checks the command queue's completion and lifetime rules. Completion handlers run off the
 * committing thread in commit order, and a committed command buffer keeps its resources alive
 * until it completes. Buffers committed to one queue from several threads all finish. A device
 * marked lost still runs handlers but reports an error; that case uses its own device and sets the
 * context's lost flag directly, leaving the fixture device untouched.
 */
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gpu/vulkan/DeviceContext.h"
#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

using QueueTest = GpuTest;

TEST_F(QueueTest, CompletionHandlersRunInCommitOrderOffTheCommittingThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<std::shared_ptr<CommandBuffer>> buffers;
    auto target = makeTarget(8, 8);
    for (int i = 0; i < 12; ++i) {
        auto commands = queue->makeCommandBuffer();
        // Some with work, some empty.
        if (i % 3 == 0)
            commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear))->endEncoding();
        for (int handler = 0; handler < 2; ++handler) {
            // i and handler are copied since the loop moves on; the vectors and mutex are captured
            // by reference and outlive the handlers because the test waits below. Handler h of
            // buffer i records i * 2 + h, so commit order gives 0 to 23.
            commands->addCompletedHandler([&, i, handler](CommandBuffer& done) {
                EXPECT_EQ(done.status(), CommandBufferStatus::completed);
                std::lock_guard lock(mutex);
                order.push_back(i * 2 + handler);
                threads.push_back(std::this_thread::get_id());
            });
        }
        commands->commit();
        buffers.push_back(commands);
    }
    // Only the last buffer is waited on; the status loop below requires the earlier ones to have
    // completed too.
    buffers.back()->waitUntilCompleted();
    for (const auto& commands : buffers)
        EXPECT_EQ(commands->status(), CommandBufferStatus::completed);

    // Locking orders these reads after the handlers' writes.
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(QueueTest, ResourcesLetGoByTheCallerLiveUntilTheirCommandBufferCompletes) {
    auto target = makeTarget(8, 8);
    std::weak_ptr<Buffer> weakQuad;
    std::weak_ptr<Texture> weakImage;
    std::weak_ptr<RenderPipelineState> weakPipeline;
    auto commands = queue->makeCommandBuffer();
    {
        const float white[4] = {1, 1, 1, 1};
        auto quad = makeQuad(0, 0, 8, 8, white);
        auto image = makeTarget(1, 1, 1, TextureUsage::shaderRead);
        const BGRA magenta{255, 0, 255, 255};
        // One magenta pixel, 4 bytes per row.
        image->replace(Region::make2D(0, 0, 1, 1), 0, &magenta, 4);
        auto pipeline = makePipeline("vertex_test_quad", "fragment_test_texture");
        weakQuad = quad;
        weakImage = image;
        weakPipeline = pipeline;
        auto encoder = commands->makeRenderCommandEncoder(passFor(target, LoadAction::clear));
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentTexture(image, 0);
        drawQuad(*encoder, quad, 8, 8);
        encoder->endEncoding();
    }
    // Only the command buffer holds them now.
    EXPECT_FALSE(weakQuad.expired());
    EXPECT_FALSE(weakImage.expired());
    commands->commit();
    commands->waitUntilCompleted();
    for (const auto& pixel : readPixels(target))
        ASSERT_TRUE(near(pixel, {255, 0, 255, 255}));
    EXPECT_TRUE(weakQuad.expired());
    EXPECT_TRUE(weakImage.expired());
    // Once completed, the command buffer lets them go, and nothing else held them.
    EXPECT_TRUE(weakPipeline.expired());
}

TEST_F(QueueTest, CommandBuffersOfSeveralThreadsAllComplete) {
    constexpr int kThreads = 4;
    std::vector<std::shared_ptr<Texture>> targets;
    for (int i = 0; i < kThreads; ++i)
        targets.push_back(makeTarget(8, 8));
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
        workers.emplace_back([&, i] {
            for (int frame = 0; frame < 10; ++frame) {
                auto commands = queue->makeCommandBuffer();
                // Frame f clears to red (f + 1) / 10, so frame 9 gives 1.0, which is red 255.
                const double level = (frame + 1) / 10.0;
                commands->makeRenderCommandEncoder(passFor(targets[i], LoadAction::clear, {level, 0, 0, 1}))
                    ->endEncoding();
                commands->commit();
                // Each thread waits only for its final frame, whose clear is the colour the check
                // below expects.
                if (frame == 9)
                    commands->waitUntilCompleted();
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    for (const auto& target : targets)
        for (const auto& pixel : readPixels(target))
            ASSERT_TRUE(near(pixel, {0, 0, 255, 255}));
}

TEST_F(QueueTest, HandlersStillRunWhenTheDeviceIsLost) {
    DeviceOptions options;
    options.validation = true;
    // A separate device, since this test marks it lost.
    auto doomed = Device::make(options);
    ASSERT_TRUE(doomed);
    auto doomedQueue = doomed->makeCommandQueue();
    auto before = doomedQueue->makeCommandBuffer();
    auto after = doomedQueue->makeCommandBuffer();
    std::vector<CommandBufferStatus> seen;
    for (const auto& commands : {before, after}) {
        // Handlers are added before either buffer is committed.
        commands->addCompletedHandler([&seen](CommandBuffer& done) { seen.push_back(done.status()); });
    }
    before->commit();
    before->waitUntilCompleted();
    // What a lost device reports to the layer, without losing a real one.
    doomed->context().lost = true;
    // Committed after the flag is set, so only this buffer meets the lost device.
    after->commit();
    after->waitUntilCompleted();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], CommandBufferStatus::completed);
    EXPECT_EQ(seen[1], CommandBufferStatus::error);
    EXPECT_TRUE(after->error().has_value());
    EXPECT_TRUE(doomed->isLost());
    // A lost device refuses new command buffers by returning null.
    EXPECT_FALSE(doomedQueue->makeCommandBuffer());
}

} // namespace
} // namespace quorbel::gpu::testing
