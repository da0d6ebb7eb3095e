/*
 * Drives the canvas's gesture handling with synthetic touches on a headless window and checks what
 * reaches its gesture delegate. Each test builds a canvas in a container view inside a host view
 * and sends touch phases through the window. It then filters the recorded delegate calls by kind
 * to check states, locations in viewport pixels, and per-event pan, pinch and rotation values. Two
 * further tests call the canvas's simultaneous-recognition rule and its hit testing and point
 * conversion directly.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MetalView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ui = quorbel::ui;
using enginetest::GpuTest;
using State = ui::GestureRecognizerState;

namespace {

// One delegate call: value holds the pinch scale or the rotation angle and stays 0 for taps and
// pans, and translation stays zero except for pans.
struct GestureEvent {
    std::string kind;
    State state;
    float3 location;
    float3 translation;
    float value = 0;
};

// Appends every gesture callback in arrival order; of() returns the calls of one kind in that same
// order.
class RecordingGestures : public KRCanvasGestureDelegate {
public:
    std::vector<GestureEvent> events;
    void didTap(KRCanvas&, State state, float3 location) override {
        events.push_back({"tap", state, location, {}});
    }
    void didPan(KRCanvas&, State state, float3 location, float3 translation) override {
        events.push_back({"pan", state, location, translation});
    }
    void didPinch(KRCanvas&, State state, float3 location, float scale) override {
        events.push_back({"pinch", state, location, {}, scale});
    }
    void didRotate(KRCanvas&, State state, float3 location, float rotation) override {
        events.push_back({"rotate", state, location, {}, rotation});
    }
    std::vector<GestureEvent> of(const std::string& kind) const {
        std::vector<GestureEvent> found;
        for (const auto& e : events) {
            if (e.kind == kind) {
                found.push_back(e);
            }
        }
        return found;
    }
};

// A 200 x 400 point window at native scale 3; the canvas container fills a host view that fills it.
class QVMetalCanvasCanvasGestureTest : public GpuTest {
protected:
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ui::View> container;
    std::shared_ptr<RecordingGestures> gestures = std::make_shared<RecordingGestures>();

    // Screen and window both use scale 3, so the 200 × 400 point container gives the canvas a 600
    // × 1200 pixel drawable.
    void SetUp() override {
        GpuTest::SetUp();
        ui::Screen::main().configure({200, 400}, 3);
        window = ui::Window::make({.headless = true, .size = ui::Size{200, 400}, .scale = 3.0});
        host = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 400});
        container = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 400});
        host->addSubview(container);
        window->addSubview(host);
    }

    void TearDown() override {
        host->removeFromSuperview();
        GpuTest::TearDown();
    }

    // The canvas is paused so no frames are drawn while touches are sent, and layout runs before
    // returning so the drawable size is already reported when the test reads it.
    std::shared_ptr<KRCanvas> makeCanvas(std::optional<ui::Size> preferred = std::nullopt) {
        auto canvas = KRCanvas::make(context.get(), container, preferred);
        canvas->gestureDelegate = gestures;
        canvas->setIsPaused(true);
        container->layoutIfNeeded();
        return canvas;
    }

    // Sends one touch change as its own event; touches() sends several changes in one event, which
    // two fingers moving together need.
    void touch(long id, ui::TouchPhase phase, ui::Point at) { window->sendTouches({{id, phase, at}}); }
    void touches(std::vector<ui::TouchInput> changes) { window->sendTouches(changes); }
};

TEST_F(QVMetalCanvasCanvasGestureTest, TapLocationInViewportPixels) {
    struct Case {
        std::optional<ui::Size> preferred;
        float3 expected;
    };
    // Drawable 600 px wide: a viewport of the same width maps 1:1, one twice as wide doubles x and y.
    for (const auto& c : {Case{std::nullopt, {300, 600, 1}}, Case{ui::Size{1200, 2400}, {600, 1200, 1}}}) {
        auto canvas = makeCanvas(c.preferred);
        ASSERT_EQ(canvas->drawableSize, (ui::Size{600, 1200}));
        // Events left over from the previous case are dropped, so exactly one tap is counted.
        gestures->events.clear();
        touch(1, ui::TouchPhase::began, {100, 200});
        touch(1, ui::TouchPhase::ended, {100, 200});
        const auto taps = gestures->of("tap");
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_EQ(taps[0].state, State::ended);
        // The tap at (100, 200) points is (300, 600) drawable pixels at scale 3; the preferred
        // 1200 × 2400 viewport doubles that to (600, 1200). z is 1 in these homogeneous points.
        EXPECT_EQ(taps[0].location, c.expected);
        // The next case gets a host of its own: the recognisers stay with the view they were added to.
        host->removeFromSuperview();
        host = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 400});
        container = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 400});
        host->addSubview(container);
        window->addSubview(host);
    }
}

TEST_F(QVMetalCanvasCanvasGestureTest, TouchesOutsideTheContainerReachTheCanvasThroughItsSuperview) {
    // The container covers only the middle of its host; the recognisers sit on the host, so a tap beside the
    // container is still the canvas's, located in the canvas's own pixels (left of and above its origin).
    container->setFrame({50, 100, 100, 200});
    auto canvas = makeCanvas();
    // The container is 100 × 200 points, so its drawable is 300 × 600 pixels.
    ASSERT_EQ(canvas->drawableSize, (ui::Size{300, 600}));
    touch(1, ui::TouchPhase::began, {10, 10});
    touch(1, ui::TouchPhase::ended, {10, 10});
    const auto taps = gestures->of("tap");
    ASSERT_EQ(taps.size(), 1u);
    // The tap at (10, 10) lies 40 points left of and 90 points above the container's origin (50,
    // 100); times scale 3 that is (−120, −270) pixels.
    EXPECT_EQ(taps[0].location, (float3{-120, -270, 1}));
}

TEST_F(QVMetalCanvasCanvasGestureTest, PanReportsMovementSincePreviousEvent) {
    auto canvas = makeCanvas();
    touch(1, ui::TouchPhase::began, {50, 50});
    // The first move, 20 points, starts the pan and reports began rather than changed; the three
    // 5-point moves after it give the three changed events counted below.
    for (double x : {70.0, 75.0, 80.0, 85.0}) {
        touch(1, ui::TouchPhase::moved, {x, 50});
    }
    touch(1, ui::TouchPhase::ended, {85, 50});
    const auto pans = gestures->of("pan");
    ASSERT_GE(pans.size(), 4u);
    EXPECT_EQ(pans.front().state, State::began);
    EXPECT_EQ(pans.back().state, State::ended);
    // Each changed event carries 5 points (15 pixels at scale 3), never the running total.
    int changed = 0;
    for (const auto& e : pans) {
        if (e.state == State::changed) {
            EXPECT_NEAR(e.translation.x, 15.0f, 1e-3f);
            EXPECT_NEAR(e.translation.y, 0.0f, 1e-3f);
            EXPECT_EQ(e.translation.z, 1.0f);
            ++changed;
        }
    }
    EXPECT_EQ(changed, 3);
    // The last location is 85 points, which is 255 pixels at scale 3.
    EXPECT_NEAR(pans.back().location.x, 255.0f, 1e-3f);
    // A touch that moved is not also reported as a tap.
    EXPECT_TRUE(gestures->of("tap").empty());
}

TEST_F(QVMetalCanvasCanvasGestureTest, CancellingAPanSendsOneCancelledEvent) {
    auto canvas = makeCanvas();
    // Cancelling with no pan in progress sends nothing.
    canvas->cancelPanGesture();
    EXPECT_TRUE(gestures->events.empty());

    touch(1, ui::TouchPhase::began, {50, 50});
    touch(1, ui::TouchPhase::moved, {80, 50});
    const size_t before = gestures->of("pan").size();
    canvas->cancelPanGesture();
    const auto pans = gestures->of("pan");
    ASSERT_EQ(pans.size(), before + 1);
    EXPECT_EQ(pans.back().state, State::cancelled);
    // After the cancel, further moves and the lift of the same touch produce no more pan events.
    touch(1, ui::TouchPhase::moved, {90, 50});
    touch(1, ui::TouchPhase::ended, {90, 50});
    EXPECT_EQ(gestures->of("pan").size(), before + 1);
}

TEST_F(QVMetalCanvasCanvasGestureTest, PinchAndRotationRunTogetherWithPerEventValues) {
    auto canvas = makeCanvas();
    // Two fingers 100 points apart spread to 200 while turning a quarter turn.
    auto fingers = [](double spread, double angle) {
        const ui::Point centre{100, 200};
        const ui::Point offset{std::sin(angle) * spread / 2, -std::cos(angle) * spread / 2};
        return std::pair{centre - offset, centre + offset};
    };
    // fingers returns two points on opposite sides of the centre (100, 200), spread points apart,
    // with their line turned angle radians from vertical.
    auto [a0, b0] = fingers(100, 0);
    touches({{1, ui::TouchPhase::began, a0}, {2, ui::TouchPhase::began, b0}});
    // Five steps of 20 points and 0.3 radians bring the spread to 200 and the angle to 1.5, where
    // the fingers lift.
    for (int step = 1; step <= 5; ++step) {
        auto [a, b] = fingers(100 + 20 * step, 0.3 * step);
        touches({{1, ui::TouchPhase::moved, a}, {2, ui::TouchPhase::moved, b}});
    }
    auto [a5, b5] = fingers(200, 1.5);
    touches({{1, ui::TouchPhase::ended, a5}, {2, ui::TouchPhase::ended, b5}});

    const auto pinches = gestures->of("pinch");
    const auto rotations = gestures->of("rotate");
    ASSERT_GE(pinches.size(), 3u);
    ASSERT_GE(rotations.size(), 3u);
    EXPECT_TRUE(gestures->of("pan").empty());
    double scale = 1, angle = 0;
    for (const auto& e : pinches) {
        scale *= e.value;
    }
    for (const auto& e : rotations) {
        angle += e.value;
    }
    // The factors multiply, and the angles add, to the whole gesture (not a running total per event).
    EXPECT_NEAR(scale, 2.0, 0.05);
    EXPECT_NEAR(angle, 1.5, 0.05);
    // The centre between the fingers stays at x = 100 points, which is 300 pixels.
    EXPECT_NEAR(pinches.back().location.x, 300.0f, 1.0f);
}

TEST_F(QVMetalCanvasCanvasGestureTest, OnlyPinchAsksToRunWithRotation) {
    auto canvas = makeCanvas();
    ui::PanGestureRecognizer pan;
    ui::PinchGestureRecognizer pinch;
    ui::RotationGestureRecognizer rotation;
    ui::TapGestureRecognizer tap;
    // The rule is asymmetric: a pinch recogniser asking to run with a rotation one is allowed,
    // while the reverse order and the pan and tap pairs tried here are refused.
    EXPECT_TRUE(canvas->shouldRecognizeSimultaneouslyWith(pinch, rotation));
    EXPECT_FALSE(canvas->shouldRecognizeSimultaneouslyWith(rotation, pinch));
    EXPECT_FALSE(canvas->shouldRecognizeSimultaneouslyWith(pan, pinch));
    EXPECT_FALSE(canvas->shouldRecognizeSimultaneouslyWith(pinch, pan));
    EXPECT_FALSE(canvas->shouldRecognizeSimultaneouslyWith(tap, pan));
}

TEST_F(QVMetalCanvasCanvasGestureTest, HitTestFindsTopLevelQuadsUnderThePoint) {
    auto canvas = makeCanvas();
    auto quadAt = [&](float x, float y, float w, float h) {
        auto q = std::make_shared<RenderQuad>(context.get(), float2{w, h});
        q->setTransform(float3x3Translation(x, y));
        return q;
    };
    // a spans 0–100 and b spans 50–150 on both axes; the hidden quad and the group's 500-pixel
    // quad also cover some of the points tested.
    auto a = quadAt(0, 0, 100, 100);
    auto b = quadAt(50, 50, 100, 100);
    auto hidden = quadAt(0, 0, 10, 10);
    hidden->isVisible = false;
    auto group = std::make_shared<RenderNode>(context.get());
    auto nested = quadAt(0, 0, 500, 500);
    group->addChild(nested);
    canvas->addNode(a);
    canvas->addNode(b);
    canvas->addNode(hidden);
    canvas->addNode(group);

    using Hits = std::vector<std::shared_ptr<RenderQuad>>;
    // Hits come back in the order the nodes were added to the canvas.
    EXPECT_EQ(canvas->hitTest({75, 75, 1}), (Hits{a, b}));
    // x = 100 is a's right edge and still counts as inside a; x = 100.5 falls outside a, and y =
    // 20 is above b, which starts at y = 50.
    EXPECT_EQ(canvas->hitTest({100, 20, 1}), (Hits{a}));
    EXPECT_EQ(canvas->hitTest({100.5f, 20, 1}), (Hits{}));
    // An invisible quad is still hit.
    EXPECT_EQ(canvas->hitTest({5, 5, 1}), (Hits{a, hidden}));
    // The nested quad covers (400, 400), but only the canvas's direct children are tested.
    EXPECT_EQ(canvas->hitTest({400, 400, 1}), (Hits{}));

    b->setTransform(float3x3Translation(100, 50));
    // With b moved to (100, 50), that canvas point maps to b's origin. A null node leaves the
    // point unchanged, and convertPointToNode gives the same mapping as the canvas, turning (110,
    // 60) into (10, 10).
    EXPECT_EQ(canvas->convertPoint(b.get(), {100, 50, 1}), (float3{0, 0, 1}));
    EXPECT_EQ(canvas->convertPoint(nullptr, {7, 8, 1}), (float3{7, 8, 1}));
    EXPECT_EQ(convertPointToNode(b.get(), {110, 60, 1}), (float3{10, 10, 1}));
}

} // namespace
