/*
 * Drives the host's animation clock by hand: the test advances the fixture's `now` in nanoseconds
 * and calls the canvas render callbacks itself. Tests check per-layer phases, stopping, pausing,
 * and a run driven by real canvas frames.
 */
#include "CanvasHostTestSupport.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
using canvastest::HostTest;

namespace {

// One second in the nanosecond units that `now` counts.
constexpr std::uint64_t kSecond = 1'000'000'000;

class EditorCanvasHostClockTest : public HostTest {
protected:
    // One frame drawn and completed after `seconds`.
    void frameAfter(double seconds) {
        now += static_cast<std::uint64_t>(seconds * 1e9);
        host->canvasDidRender(*host->canvas);
        host->canvasWillRender(*host->canvas);
    }
};

// Speed 0 does not freeze a layer: the slow layer still reaches phase 0.5 after 7.5 s, while the
// fast one gets there after about 0.417 s.
TEST_F(EditorCanvasHostClockTest, PhasesFollowEachLayersPeriod) {
    auto slow = addLayer(foundation::UUID(), 4, 4);
    auto fast = addLayer(foundation::UUID(), 4, 4);
    slow->animationSpeed = 0;
    fast->animationSpeed = 1;
    host->canvasDidRender(*host->canvas);
    EXPECT_EQ(host->time, 0.0f) << "the first completed frame only records the time";
    frameAfter(0.41667);
    EXPECT_NEAR(fast->animateBy, 0.5f, 1e-4f);
    frameAfter(7.5 - 0.41667);
    EXPECT_NEAR(slow->animateBy, 0.5f, 1e-4f);
    // The background is not a layer: it stays at phase 0.
    EXPECT_EQ(std::static_pointer_cast<RenderDisplaceImage>(host->canvas->backgroundNode->children().front())
                  ->animateBy,
              0.0f);
}

// Stopped frames still move lastFrameRenderTime, so after restarting the next 0.5 s frame gives
// time 0.5 and not 10.5.
TEST_F(EditorCanvasHostClockTest, StoppingZeroesAndTheStoppedIntervalIsNotAdded) {
    auto layer = addLayer(foundation::UUID(), 4, 4);
    host->canvasDidRender(*host->canvas);
    frameAfter(1.2);
    ASSERT_GT(layer->animateBy, 0.0f);
    host->setPlaying(false);
    EXPECT_EQ(host->time, 0.0f);
    EXPECT_EQ(layer->animateBy, 0.0f);
    const auto before = host->lastFrameRenderTime;
    frameAfter(10);
    EXPECT_NE(host->lastFrameRenderTime, before) << "frames keep moving the last frame time while stopped";
    EXPECT_EQ(layer->animateBy, 0.0f);
    host->setPlaying(true);
    frameAfter(0.5);
    EXPECT_NEAR(host->time, 0.5f, 1e-6f);
}

// Unlike stopping, a pause leaves its gap to be counted: the first frame afterwards adds 3.2 s
// plus its own 1/60 s.
TEST_F(EditorCanvasHostClockTest, APauseIsCoveredByTheFirstFrameAfterIt) {
    auto layer = addLayer(foundation::UUID(), 4, 4);
    host->canvasDidRender(*host->canvas);
    frameAfter(1.0 / 60);
    const float before = host->time;
    host->isPaused = true;
    now += static_cast<std::uint64_t>(3.2 * kSecond);
    host->isPaused = false;
    frameAfter(1.0 / 60);
    EXPECT_NEAR(host->time - before, 3.2f + 1.0f / 60, 1e-4f);
    // While paused, the phases are held.
    host->isPaused = true;
    const float held = layer->animateBy;
    frameAfter(1);
    EXPECT_EQ(layer->animateBy, held);
}

// Here the canvas runs the callbacks itself; with the fake clock moved by half a second, time
// reads 0.5.
TEST_F(EditorCanvasHostClockTest, RealFramesAdvanceTheClockThroughTheCanvas) {
    addLayer(foundation::UUID(), 4, 4);
    ASSERT_TRUE(drawUntil([&] { return host->lastFrameRenderTime.has_value(); }));
    now += kSecond / 2;
    ASSERT_TRUE(drawUntil([&] { return host->time > 0.0f; }));
    EXPECT_NEAR(host->time, 0.5f, 1e-6f);
}

} // namespace
