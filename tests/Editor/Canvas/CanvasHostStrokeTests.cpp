#include "CanvasHostTestSupport.h"

#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Model/Hosts/StrokeImage.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
namespace graphics = quorbel::graphics;
using canvastest::HostTest;
using State = quorbel::ui::GestureRecognizerState;

namespace {

const char* const kEndMask = "AppNotification_Canvas_endDrawingMask";
const char* const kEndDisplace = "AppNotification_Canvas_endDrawingDisplace";

std::array<std::uint8_t, 4> pixelAt(const graphics::Image& image, int x, int y) {
    const auto bytes = image.pixels();
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(image.width()) + static_cast<size_t>(x)) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

// Strokes on a 100 x 200 layer filling the canvas; the tools paint at half resolution (50 x 100).
class EditorCanvasHostStrokeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        node = addLayer(id, 100, 200);
    }

    // A brush tool for the layer, made the gesture target.
    template <class Tool> std::shared_ptr<Tool> attach(typename Tool::Mode mode, float size) {
        auto tool = Tool::make(node);
        tool->mode = mode;
        tool->size = size;
        host->setGestureTarget(std::shared_ptr<LayerEditController>(tool));
        return tool;
    }

    void pan(State state, float x, float y) {
        host->didPan(*host->canvas, state, float3{x, y, 1}, float3{0, 0, 1});
    }

    // A stroke from (10, 20) down to (10, 60), then a last quick movement to (40, 170) whose stamps are only
    // queued when the finger lifts: no frame runs between that movement and the end of the stroke.
    void strokeEndingWithAnUnrenderedMovement() {
        pan(State::began, 10, 20);
        drawFrame();
        for (float y = 30; y <= 60; y += 10) {
            pan(State::changed, 10, y);
        }
        drawFrame();
        pan(State::changed, 40, 170);
        pan(State::ended, 40, 170);
    }

    // The image of the first end-of-stroke post. Before any further frame is drawn, the frames drawn so far
    // report their completion and the main queue runs a while, so an image read back before the stroke's
    // last stamps were merged would be the one posted.
    std::shared_ptr<const graphics::Image> storedImage(const char* name) {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([&] { return host->framesCompleted >= framesDrawn; }, 60);
        loop.runUntil([&] { return !postedNamed(name).empty(); }, 1.0);
        EXPECT_TRUE(drawUntil([&] { return !postedNamed(name).empty(); }));
        const auto found = postedNamed(name);
        return found.empty() ? nullptr : strokeImage(found[0], id);
    }

    // The image of an end-of-stroke post, which must name the painted layer.
    static std::shared_ptr<const graphics::Image> strokeImage(const canvastest::Posted& posted,
                                                              const foundation::UUID& layerID) {
        const auto* stroke = std::any_cast<StrokeImage>(&posted.object);
        EXPECT_TRUE(stroke) << "a stroke's post carries its layer";
        if (!stroke) {
            return nullptr;
        }
        EXPECT_EQ(stroke->layerID, layerID);
        return stroke->image;
    }

    const foundation::UUID id;
    std::shared_ptr<RenderDisplaceImage> node;
};

TEST_F(EditorCanvasHostStrokeTest, MaskStrokeLandsWholeInTheStoredMask) {
    auto tool = attach<MaskEditController>(MaskEditController::Mode::erase, 0.2f);
    strokeEndingWithAnUnrenderedMovement();
    EXPECT_FALSE(tool->previousPoint);
    EXPECT_TRUE(host->brushView->isHidden());

    auto mask = storedImage(kEndMask);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->width(), 50);
    ASSERT_EQ(mask->height(), 100);
    EXPECT_TRUE(mask->isOpaque());
    // Erased where the stroke went, its last movement included; the rest of the mask stays white.
    EXPECT_LT(pixelAt(*mask, 5, 15)[0], 16) << "first part of the stroke";
    EXPECT_LT(pixelAt(*mask, 20, 85)[0], 16) << "the last, unrendered movement";
    EXPECT_EQ(pixelAt(*mask, 45, 5)[0], 255);
    EXPECT_EQ(host->layerNode(id)->maskTexture, tool->brushGenerator->output);
}

TEST_F(EditorCanvasHostStrokeTest, DisplacementStrokeLandsWholeInTheStoredMap) {
    auto tool = attach<DisplaceEditController>(DisplaceEditController::Mode::draw, 0.2f);
    strokeEndingWithAnUnrenderedMovement();

    auto map = storedImage(kEndDisplace);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->width(), 50);
    EXPECT_TRUE(map->isOpaque());
    // Painted flow (not the white "no motion") along the whole stroke, the last movement included.
    EXPECT_LT(pixelAt(*map, 5, 20)[2], 64) << "strength 1 leaves no stillness";
    EXPECT_LT(pixelAt(*map, 20, 85)[2], 64) << "the last, unrendered movement";
    const auto untouched = pixelAt(*map, 45, 5);
    EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

    // The next stroke starts where its finger lands: its first point only records, with no streak of
    // stamps drawn from the previous stroke's end.
    const auto queued = tool->brushGenerator->toRenderTransforms.size();
    pan(State::began, 90, 20);
    pan(State::changed, 90, 22);
    EXPECT_EQ(tool->brushGenerator->toRenderTransforms.size(), queued);
    pan(State::ended, 90, 22);
}

TEST_F(EditorCanvasHostStrokeTest, StrokeWithoutMovementStillPostsItsImage) {
    auto tool = attach<MaskEditController>(MaskEditController::Mode::erase, 0.5f);
    pan(State::began, 50, 100);
    EXPECT_FALSE(host->brushView->isHidden());
    EXPECT_EQ(tool->brushGenerator->toRenderTransforms.size(), 1u);
    pan(State::ended, 50, 100);
    auto mask = storedImage(kEndMask);
    ASSERT_TRUE(mask);
    EXPECT_LT(pixelAt(*mask, 25, 50)[0], 16) << "the one stamp of the first point";
}

TEST_F(EditorCanvasHostStrokeTest, SecondFingerEndsTheStrokeAndStoresIt) {
    auto tool = attach<MaskEditController>(MaskEditController::Mode::erase, 0.2f);
    // Window points are 2 viewport pixels each (canvas 100 x 200 in a 200 x 400 point container).
    window->sendTouches({{1, quorbel::ui::TouchPhase::began, {40, 40}}});
    for (double y = 50; y <= 120; y += 10) {
        window->sendTouches({{1, quorbel::ui::TouchPhase::moved, {40, y}}});
    }
    drawFrame();
    window->sendTouches({{2, quorbel::ui::TouchPhase::began, {150, 300}}});
    window->sendTouches(
        {{1, quorbel::ui::TouchPhase::moved, {40, 140}}, {2, quorbel::ui::TouchPhase::moved, {150, 330}}});
    window->sendTouches(
        {{1, quorbel::ui::TouchPhase::moved, {40, 160}}, {2, quorbel::ui::TouchPhase::moved, {150, 360}}});
    EXPECT_FALSE(tool->previousPoint) << "the container's pan ended the stroke";
    auto mask = storedImage(kEndMask);
    ASSERT_TRUE(mask);
    EXPECT_LT(pixelAt(*mask, 10, 25)[0], 16);
    EXPECT_FALSE(host->canvasContainer.lock()->transform().isIdentity())
        << "the two fingers moved the container";
    window->sendTouches(
        {{1, quorbel::ui::TouchPhase::ended, {40, 160}}, {2, quorbel::ui::TouchPhase::ended, {150, 360}}});
}

TEST_F(EditorCanvasHostStrokeTest, EndedStrokesCanBeFinishedWithoutAnotherFrame) {
    auto tool = attach<DisplaceEditController>(DisplaceEditController::Mode::draw, 0.2f);
    // Even a stroke that never saw a frame: its stamps wait behind the stroke texture's clear.
    pan(State::began, 10, 20);
    pan(State::changed, 10, 60);
    pan(State::changed, 40, 170);
    pan(State::ended, 40, 170);
    host->isPaused = true;
    host->canvas->setIsPaused(true);
    host->finishEndedStrokes();
    const auto found = postedNamed(kEndDisplace);
    ASSERT_EQ(found.size(), 1u) << "posted before finishEndedStrokes returned";
    auto map = strokeImage(found[0], id);
    ASSERT_TRUE(map);
    EXPECT_LT(pixelAt(*map, 5, 20)[2], 64);
    EXPECT_LT(pixelAt(*map, 20, 85)[2], 64);
    // Nothing is left to post later.
    drawUntil([] { return false; }, 2);
    EXPECT_EQ(postedNamed(kEndDisplace).size(), 1u);
}

TEST_F(EditorCanvasHostStrokeTest, FinishingPostsReadBacksAlreadyOnTheirWayInTheOrderTheStrokesEnded) {
    // Two strokes on two layers whose read-backs have left for the global queue, not yet posted.
    const foundation::UUID otherID;
    auto other = addLayer(otherID, 100, 200);
    host->setLayerMaskImage(id, canvastest::solidImage(50, 100, {0, 0, 0, 255}));
    host->setLayerMaskImage(otherID, canvastest::solidImage(50, 100, {255, 255, 255, 255}));
    ASSERT_TRUE(node->maskTexture && other->maskTexture);
    host->postMaskImage(node->maskTexture, id);
    host->postMaskImage(other->maskTexture, otherID);
    ASSERT_TRUE(postedNamed(kEndMask).empty());

    host->finishEndedStrokes();
    auto found = postedNamed(kEndMask);
    ASSERT_EQ(found.size(), 2u) << "posted before finishEndedStrokes returned";
    auto first = strokeImage(found[0], id);
    auto second = strokeImage(found[1], otherID);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pixelAt(*first, 10, 10)[0], 0);
    EXPECT_EQ(pixelAt(*second, 10, 10)[0], 255);
    foundation::RunLoop::main().runUntil([] { return false; }, 1.0);
    EXPECT_EQ(postedNamed(kEndMask).size(), 2u) << "none is posted a second time";
}

} // namespace
