#include "ExportTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/VideoGenerator.h"
#include "platform/foundation/DispatchQueue.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace exporttest {
namespace {

// Once armed, holds the next frame drawn off the main thread inside the update of the node it watches,
// until cancelAll has returned or a while has passed: a cancel that waits for the frame loop waits that
// while, one that does not returns with the frame still being drawn.
class FrameHold : public RenderNodeRenderDelegate {
public:
    void renderNodeUpdate(RenderNode&) override {
        if (foundation::DispatchQueue::isMainThread())
            return;
        std::unique_lock lock(mutex_);
        if (!armed_)
            return;
        armed_ = false;
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(2), [this] { return cancelReturned_; });
        inside_ = false;
    }
    void arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    bool isInside() {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    // Lets a held frame go on; whether it was still held.
    bool cancelReturned() {
        std::lock_guard lock(mutex_);
        cancelReturned_ = true;
        changed_.notify_all();
        return inside_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool inside_ = false;
    bool cancelReturned_ = false;
};

// Quitting cancels a run mid-movie, here while a frame is being drawn: cancelAll returns only once that
// frame is done, no frame is drawn any more, the run's movie and still are gone, and the sheet hears nothing
// more of it.
TEST_F(ExportTest, CancellingStopsTheFramesRemovesTheFilesAndReportsNothing) {
    auto generator = ImageGenerator::make(editor_->host->canvas);
    auto writer = VideoGenerator::make(generator);
    auto delegate = std::make_shared<WriterDelegate>();
    writer->delegate = delegate;
    auto hold = std::make_shared<FrameHold>();
    editor_->host->layerNode(lowerID_)->renderDelegate = hold;
    const std::string identifier = foundation::UUID().uuidString();
    std::ofstream(VideoGenerator::stillURL(identifier)) << "still";
    writer->generate(900, 30, identifier, true, 720, 1280);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->progresses > 0; }, 60.0));
    ASSERT_EQ(delegate->finishes, 0) << "the run must still be writing";
    hold->arm();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return hold->isInside(); }, 60.0));

    VideoGenerator::cancelAll();
    EXPECT_FALSE(hold->cancelReturned()) << "cancelAll returned while a frame was being drawn";
    const auto framesAtCancel = generator->frameCounter;
    EXPECT_FALSE(std::filesystem::exists(VideoGenerator::movieURL(identifier)));
    EXPECT_FALSE(std::filesystem::exists(VideoGenerator::stillURL(identifier)));
    const int progressesAtCancel = delegate->progresses;
    foundation::RunLoop::main().runUntil([] { return false; }, 1.0);
    drain();
    EXPECT_EQ(generator->frameCounter, framesAtCancel);
    EXPECT_LT(framesAtCancel, 900);
    EXPECT_EQ(delegate->progresses, progressesAtCancel);
    EXPECT_EQ(delegate->finishes, 0);
    EXPECT_TRUE(temporaryExports().empty());
}

} // namespace
} // namespace exporttest
