#include "ExportTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Texture.h"
#include "platform/media/PixelBuffer.h"

#include <cstring>

namespace exporttest {
namespace {

// Frames drawn ahead of the one being stored come out in order, each with exactly the pixels renderFrame
// draws at its frame counter, at the pixel buffer's own row pitch (100 pixels: rows padded beyond 400 bytes).
// Every frame of a full queue is finished on the GPU before the oldest is taken, so frames whose pixels
// were copied out to the same place would show.
TEST_F(ExportTest, QueuedFramesComeOutInOrderWithTheirOwnPixels) {
    constexpr int width = 100;
    constexpr int height = 160;
    constexpr std::size_t rowBytes = std::size_t(width) * 4;
    constexpr std::int64_t frameCount = 5; // several turns of the queue

    std::vector<std::vector<std::uint8_t>> expected;
    auto reference = ImageGenerator::make(editor_->host->canvas);
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        reference->frameCounter = frame;
        auto texture = reference->renderFrame(width, height);
        ASSERT_TRUE(texture);
        expected.emplace_back(rowBytes * height);
        texture->getBytes(expected.back().data(), rowBytes, gpu::Region::make2D(0, 0, width, height), 0);
    }
    ASSERT_NE(expected[0], expected[1]) << "the frames must differ for their order to show";

    auto queued = ImageGenerator::make(editor_->host->canvas);
    auto buffer = media::PixelBuffer::create(width, height, media::kCVPixelFormatType_32BGRA);
    ASSERT_TRUE(buffer);
    ASSERT_GT(buffer->bytesPerRow(), rowBytes);
    EXPECT_FALSE(queued->takeFrame(*buffer)) << "nothing queued yet";

    std::int64_t next = 0;
    const auto takeNext = [&] {
        ASSERT_TRUE(queued->takeFrame(*buffer)) << "frame " << next;
        std::vector<std::uint8_t> rows(rowBytes * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&rows[y * rowBytes], buffer->baseAddress() + y * buffer->bytesPerRow(), rowBytes);
        EXPECT_TRUE(rows == expected[std::size_t(next)]) << "frame " << next;
        ++next;
    };
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        if (queued->pendingFrames() == ImageGenerator::kFramesInFlight) {
            EXPECT_FALSE(queued->enqueueFrame(width, height)) << "a full queue takes no more";
            auto queuedAfter = queued->commandQueue->makeCommandBuffer();
            ASSERT_TRUE(queuedAfter);
            queuedAfter->commit();
            queuedAfter->waitUntilCompleted();
            takeNext();
        }
        ASSERT_TRUE(queued->enqueueFrame(width, height));
        ++queued->frameCounter;
    }
    while (queued->pendingFrames() > 0)
        takeNext();
    EXPECT_EQ(next, frameCount);
}

} // namespace
} // namespace exporttest
