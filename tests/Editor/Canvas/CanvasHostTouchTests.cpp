/*
 * Drives a CanvasViewController both through its gesture callbacks (didTap, didPan, didPinch,
 * didRotate) and through real touches sent to the headless window. It checks layer selection,
 * layer moves and turns, the focus frame, the brush cursor and the zoom of the canvas container.
 * Results are read from the notifications the host posts, from layer node transforms and from view
 * geometry. `tap` hands the host a point already in viewport pixels, while `touch` and
 * `twoTouches` send window points that the window's recognizers turn into gestures. Only the
 * latter cover the conversion from points to viewport pixels.
 */
#include "CanvasHostTestSupport.h"

#include "Editor/Canvas/LayerTransform.h"
#include "Editor/Canvas/MaskEditController.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowResizing.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
namespace ui = quorbel::ui;
using canvastest::HostTest;
using State = ui::GestureRecognizerState;

namespace {

// The notification names the tests filter `posted` by.
const char* const kSelect = "AppNotification_Canvas_selectLayer";
const char* const kEndTransformation = "AppNotification_Canvas_endTransformation";

// Canvas 100 x 200 pixels in a 200 x 400 point container at screen scale 2: the drawable is 400 x 800, so a
// viewport pixel is 2 points.
class EditorCanvasHostTouchTest : public HostTest {
protected:
    // Yields the UUID of the index-th selection post, or nullopt when that post carries no UUID (a
    // tap on empty canvas). A missing post also adds a test failure.
    std::optional<foundation::UUID> selected(size_t index) const {
        const auto found = postedNamed(kSelect);
        if (index >= found.size()) {
            ADD_FAILURE() << "no selection post " << index;
            return std::nullopt;
        }
        const auto* id = std::any_cast<foundation::UUID>(&found[index].object);
        return id ? std::optional<foundation::UUID>(*id) : std::nullopt;
    }
    // The third component 1 makes the point homogeneous, as the host's transforms expect.
    void tap(float x, float y) { host->didTap(*host->canvas, State::ended, float3{x, y, 1}); }
    // The touch id ties a began to its ended as one finger.
    void touch(long id, ui::TouchPhase phase, ui::Point at) { window->sendTouches({{id, phase, at}}); }
    void twoTouches(ui::TouchPhase phase, ui::Point a, ui::Point b) {
        window->sendTouches({{1, phase, a}, {2, phase, b}});
    }
};

TEST_F(EditorCanvasHostTouchTest, TapSelectsTheTopMostVisibleUnlockedLayer) {
    const foundation::UUID lower, upper;
    // Added first, so `upper` lies above it.
    addLayer(lower, 100, 200);
    auto upperNode = addLayer(upper, 100, 200);
    struct Case {
        float x, y;
        bool upperLocked, upperHidden;
        std::optional<foundation::UUID> expected;
    };
    // Both layers cover x 0 to 100. A locked or hidden upper layer falls through to the lower one.
    // x = -1 and x = 100.5 miss both layers, while x = 100, the right edge, still hits.
    const Case cases[] = {
        {50, 100, false, false, upper}, {50, 100, true, false, lower},
        {50, 100, false, true, lower},  {-1, 10, false, false, std::nullopt},
        {100, 10, false, false, upper}, {100.5f, 10, false, false, std::nullopt},
    };
    // Each tap posts once even when it hits nothing, so case i matches selection post i.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        host->setLayerLocked(upper, c.upperLocked);
        host->setLayerVisible(upper, !c.upperHidden);
        tap(c.x, c.y);
        EXPECT_EQ(selected(i), c.expected) << "case " << i;
    }
    // With an edit tool as the target a tap posts nothing.
    host->setGestureTarget(std::shared_ptr<LayerEditController>(MaskEditController::make(upperNode)));
    tap(50, 100);
    // Still one post per case: the tap on the edit tool added none.
    EXPECT_EQ(postedNamed(kSelect).size(), std::size(cases));
}

TEST_F(EditorCanvasHostTouchTest, RealTapReachesTheHostInViewportPixels) {
    const foundation::UUID id;
    // A 50 x 50 layer with identity transform, covering viewport pixels 0 to 50.
    host->addLayer(canvastest::solidImage(50, 50, {255, 0, 0, 255}), quorbel::graphics::AffineTransform{}, id,
                   true, false);
    // Window points halve to viewport pixels: 40 points is pixel 20.
    touch(1, ui::TouchPhase::began, {40, 40}); // viewport (20, 20): on the layer
    touch(1, ui::TouchPhase::ended, {40, 40});
    touch(1, ui::TouchPhase::began, {150, 300}); // viewport (75, 150): empty canvas
    touch(1, ui::TouchPhase::ended, {150, 300});
    ASSERT_EQ(postedNamed(kSelect).size(), 2u);
    EXPECT_EQ(selected(0), id);
    EXPECT_EQ(selected(1), std::nullopt);
}

TEST_F(EditorCanvasHostTouchTest, DragMovesTheLayerAndPostsOnceAtTheEnd) {
    const foundation::UUID id;
    auto node = addLayer(id, 100, 200);
    // Setting the layer as gesture target shows its focus frame.
    host->setGestureTarget(node);
    EXPECT_FALSE(host->layerFocusView->isHidden());
    // Each of the three events carries a translation of 10, and the layer ends at x 30, 3 × 10.
    // The frame hides while the layer moves and shows again after the end.
    host->didPan(*host->canvas, State::began, {50, 50, 1}, {10, 0, 1});
    EXPECT_TRUE(host->layerFocusView->isHidden());
    host->didPan(*host->canvas, State::changed, {60, 50, 1}, {10, 0, 1});
    EXPECT_TRUE(postedNamed(kEndTransformation).empty());
    host->didPan(*host->canvas, State::ended, {70, 50, 1}, {10, 0, 1});
    // columns[2].x is the translation along x of the node's 3 x 3 transform.
    EXPECT_FLOAT_EQ(node->transform().columns[2].x, 30);
    const auto ends = postedNamed(kEndTransformation);
    ASSERT_EQ(ends.size(), 1u);
    // The end post carries the layer's final AffineTransform, whose tx matches the node.
    const auto* transform = std::any_cast<quorbel::graphics::AffineTransform>(&ends[0].object);
    ASSERT_TRUE(transform);
    EXPECT_DOUBLE_EQ(transform->tx, 30);
    EXPECT_FALSE(host->layerFocusView->isHidden());
}

TEST_F(EditorCanvasHostTouchTest, PinchAndRotationActAboutTheFingers) {
    const foundation::UUID id;
    auto node = addLayer(id, 100, 200);
    // Half scale with the top-left corner at (10, 20).
    host->setLayerTransform(id, quorbel::graphics::AffineTransform{0.5, 0, 0, 0.5, 10, 20});
    host->setGestureTarget(node);
    // A total scale of 2 in two events about the layer's top-left corner.
    host->didPinch(*host->canvas, State::began, {10, 20, 1}, 1.25f);
    host->didPinch(*host->canvas, State::ended, {10, 20, 1}, 1.6f);
    const auto corner = node->anchoredTransform() * float3{0, 0, 1};
    EXPECT_NEAR(corner.x, 10, 1e-3);
    EXPECT_NEAR(corner.y, 20, 1e-3);
    EXPECT_NEAR((node->anchoredTransform() * float3{100, 0, 1}).x, 110, 1e-3);
    // A quarter turn about (10, 20) takes the top-right corner below it.
    host->didRotate(*host->canvas, State::began, {10, 20, 1}, 1.5707964f);
    host->didRotate(*host->canvas, State::ended, {10, 20, 1}, 0);
    const auto turned = node->anchoredTransform() * float3{100, 0, 1};
    EXPECT_NEAR(turned.x, 10, 1e-3);
    EXPECT_NEAR(turned.y, 120, 1e-3);
    // One end post per gesture: one for the pinch, one for the rotation.
    EXPECT_EQ(postedNamed(kEndTransformation).size(), 2u);
}

TEST_F(EditorCanvasHostTouchTest, LockedLayerRefusesGesturesWithOneHaptic) {
    const foundation::UUID id;
    auto node = addLayer(id, 100, 200);
    host->setLayerLocked(id, true);
    host->setGestureTarget(node);
    host->didPan(*host->canvas, State::began, {50, 50, 1}, {10, 0, 1});
    host->didPan(*host->canvas, State::changed, {60, 50, 1}, {10, 0, 1});
    host->didPinch(*host->canvas, State::changed, {60, 50, 1}, 2);
    EXPECT_EQ(node->transform(), float3x3Identity());
    // Three refused events (pan began, pan changed, pinch) give a single haptic.
    EXPECT_EQ(host->errorHaptics, 1);

    auto tool = MaskEditController::make(node);
    host->setGestureTarget(std::shared_ptr<LayerEditController>(tool));
    // A stroke of the mask tool on the locked layer adds one haptic, stamps nothing and leaves the
    // brush cursor hidden.
    host->didPan(*host->canvas, State::began, {50, 50, 1}, {0, 0, 1});
    host->didPan(*host->canvas, State::changed, {80, 50, 1}, {30, 0, 1});
    host->didPan(*host->canvas, State::ended, {80, 50, 1}, {0, 0, 1});
    EXPECT_EQ(host->errorHaptics, 2);
    EXPECT_TRUE(tool->brushGenerator->toRenderTransforms.empty());
    EXPECT_TRUE(host->brushView->isHidden());
}

TEST_F(EditorCanvasHostTouchTest, FocusFrameOutlinesTheLayerInContainerPoints) {
    const foundation::UUID id;
    auto node = addLayer(id, 100, 200);
    host->setLayerTransform(id, quorbel::graphics::AffineTransform{0.5, 0, 0, 0.5, 10, 20});
    host->setGestureTarget(node);
    // 100 x 200 layer pixels at screen scale 2: a 50 x 100 point view; viewport pixel (10, 20) is container
    // point (20, 40) and the half scale of the layer becomes 0.5 × 4 drawable pixels per layer pixel.
    const auto& frame = *host->layerFocusView;
    EXPECT_DOUBLE_EQ(frame.bounds().size.width, 50);
    EXPECT_DOUBLE_EQ(frame.transform().a, 2);
    EXPECT_DOUBLE_EQ(frame.transform().tx, 20);
    EXPECT_DOUBLE_EQ(frame.transform().ty, 40);
    // The border thins as the layer's scale grows: 0.75 × a of 2 and 0.375 × a of 4 both give 1.5
    // container points.
    EXPECT_DOUBLE_EQ(frame.borderWidth(), 0.75);
    // The frame follows a new transform of the focused layer.
    host->setLayerTransform(id, quorbel::graphics::AffineTransform{1, 0, 0, 1, 0, 0});
    EXPECT_DOUBLE_EQ(frame.transform().tx, 0);
    EXPECT_DOUBLE_EQ(frame.borderWidth(), 0.375);
    quorbel::ui::DeviceIdiom::setCurrentForTesting(quorbel::ui::UserInterfaceIdiom::pad);
    // Placing the frame again after forcing the pad idiom makes the border 1.5 times as wide.
    host->placeFocusFrame(*node);
    EXPECT_DOUBLE_EQ(frame.borderWidth(), 0.375 * 1.5);
    // monostate clears the target, which hides the frame and drops the focused layer.
    host->setGestureTarget(std::monostate{});
    EXPECT_TRUE(frame.isHidden());
    EXPECT_FALSE(host->focusedLayer);
}

// The canvas grows or shrinks with the window; the focus frame stays on the layer as drawn. The layer covers
// viewport pixels (10, 20) to (60, 120) of the 100 x 200 canvas, which the container shows at its own scale.
TEST_F(EditorCanvasHostTouchTest, FocusFrameFollowsTheCanvasThroughWindowResizes) {
    const foundation::UUID id;
    auto node = addLayer(id, 100, 200);
    host->setLayerTransform(id, quorbel::graphics::AffineTransform{0.5, 0, 0, 0.5, 10, 20});
    host->setGestureTarget(node);
    struct Case {
        ui::Size window;
        double pointsPerPixel; // container points per viewport pixel
    };
    // k is the smaller fit of the 100 x 200 canvas: 400/100 = 4 and 800/200 = 4; 700/100 = 7 and
    // 680/200 = 3.4; 320/100 = 3.2 and 700/200 = 3.5.
    const Case cases[] = {
        {{400, 800}, 4},   // twice the first window
        {{700, 680}, 3.4}, // wider than tall: the height limits the canvas
        {{320, 700}, 3.2}, // narrower again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + " x " + std::to_string(c.window.height));
        ui::transitionWindowToSize(*window, c.window);
        // Lays out the views after the resize, before the container bounds and the outline are
        // read.
        window->layoutIfNeeded();
        const double k = c.pointsPerPixel;
        ASSERT_NEAR(host->canvasContainer.lock()->bounds().size.width, 100 * k, 1e-6);
        const ui::Rect outline = host->layerFocusView->frame();
        // The outline is the layer's viewport rectangle (10, 20) to (60, 120) scaled by k.
        EXPECT_NEAR(outline.origin.x, 10 * k, 1e-3);
        EXPECT_NEAR(outline.origin.y, 20 * k, 1e-3);
        EXPECT_NEAR(outline.size.width, 50 * k, 1e-3);
        EXPECT_NEAR(outline.size.height, 100 * k, 1e-3);
        EXPECT_FALSE(host->layerFocusView->isHidden());
    }
}

TEST_F(EditorCanvasHostTouchTest, CursorKeepsItsScreenSizeAtAnyZoom) {
    host->canvasContainer.lock()->setTransform(ui::AffineTransform::scale(2));
    // At container zoom 2 the 100 gives a 50-point-wide view, and the corner radius of 25 is half
    // that width, so the cursor is a circle.
    host->showBrushCursor(100, {50, 100, 1});
    const auto& cursor = *host->brushView;
    EXPECT_DOUBLE_EQ(cursor.bounds().size.width, 50);
    EXPECT_DOUBLE_EQ(cursor.borderWidth(), 1);
    EXPECT_DOUBLE_EQ(cursor.cornerRadius(), 25);
    EXPECT_DOUBLE_EQ(cursor.center().x, 100);
    EXPECT_FALSE(cursor.isHidden());
    // 20 viewport pixels are 40 screen points: 20 container points at zoom 2.
    host->moveBrushCursor({20, 0, 1});
    EXPECT_DOUBLE_EQ(cursor.transform().tx, 20);
    EXPECT_FLOAT_EQ(host->brushScale(), 0.125f);
}

// The finger gap goes 60, 80, 120, 160. The first change is dropped, so the zoom is 160 / 80 = 2.
// The fingers stay symmetric about the centre, so there is no translation.
TEST_F(EditorCanvasHostTouchTest, ContainerZoomsAboutTheFingersUpToTwenty) {
    auto container = host->canvasContainer.lock();
    const ui::Point c{100, 200};
    // The change that begins the pinch is dropped: the zoom follows the fingers from there.
    twoTouches(ui::TouchPhase::began, {c.x - 30, c.y}, {c.x + 30, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 40, c.y}, {c.x + 40, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 60, c.y}, {c.x + 60, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 80, c.y}, {c.x + 80, c.y});
    EXPECT_NEAR(host->containerZoom(), 2, 1e-6);
    // The centre stays in place.
    EXPECT_NEAR(container->transform().tx, 0, 1e-6);
    twoTouches(ui::TouchPhase::ended, {c.x - 80, c.y}, {c.x + 80, c.y});
    EXPECT_NEAR(host->containerZoom(), 2, 1e-6);

    container->setTransform(ui::AffineTransform::scale(19));
    // From zoom 19 the gap goes 80 to 96, a step of × 1.2 to 22.8. That is over 20, and the zoom
    // stays at 19 instead of being cut to 20.
    twoTouches(ui::TouchPhase::began, {c.x - 30, c.y}, {c.x + 30, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 40, c.y}, {c.x + 40, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 48, c.y}, {c.x + 48, c.y});
    EXPECT_NEAR(host->containerZoom(), 19, 1e-6) << "19 × 1.2 is beyond 20";
    twoTouches(ui::TouchPhase::ended, {c.x - 48, c.y}, {c.x + 48, c.y});
}

TEST_F(EditorCanvasHostTouchTest, SpringBackAfterAPinchAtOrBelowOneAndOnDoubleTap) {
    auto container = host->canvasContainer.lock();
    const ui::Point c{100, 200};
    // A pinch from a gap of 160 to 128 (× 0.8) ends at or below 1, so the container animates back
    // to identity. Run-loop time up to 60 s lets the animation finish.
    twoTouches(ui::TouchPhase::began, {c.x - 80, c.y}, {c.x + 80, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 64, c.y - 30}, {c.x + 64, c.y - 30});
    twoTouches(ui::TouchPhase::ended, {c.x - 64, c.y - 30}, {c.x + 64, c.y - 30});
    EXPECT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return container->transform().isIdentity(); }, 60.0));

    container->setTransform(ui::AffineTransform::scale(5).translatedBy(30, -40));
    // Two taps at one point make a double tap, which resets a zoom of 5 with a translation to
    // identity.
    for (int i = 0; i < 2; ++i) {
        touch(1, ui::TouchPhase::began, {60, 60});
        touch(1, ui::TouchPhase::ended, {60, 60});
    }
    EXPECT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return container->transform().isIdentity(); }, 60.0));
}

TEST_F(EditorCanvasHostTouchTest, LayerTargetKeepsTheContainerStill) {
    auto node = addLayer(foundation::UUID(), 100, 200);
    host->setGestureTarget(node);
    auto container = host->canvasContainer.lock();
    const ui::Point c{100, 200};
    // With a layer as target the same pinch moves the layer and leaves the container still.
    twoTouches(ui::TouchPhase::began, {c.x - 40, c.y}, {c.x + 40, c.y});
    twoTouches(ui::TouchPhase::moved, {c.x - 80, c.y + 20}, {c.x + 80, c.y + 20});
    twoTouches(ui::TouchPhase::ended, {c.x - 80, c.y + 20}, {c.x + 80, c.y + 20});
    EXPECT_TRUE(container->transform().isIdentity());
    EXPECT_NE(node->transform(), float3x3Identity()) << "the fingers moved the layer instead";
}

} // namespace
