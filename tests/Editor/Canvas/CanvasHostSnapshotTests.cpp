#include "CanvasHostTestSupport.h"

#include "Editor/Canvas/DisplaceEditController.h"
#include "GpuUiTestSupport.h"
#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
namespace graphics = quorbel::graphics;
using State = quorbel::ui::GestureRecognizerState;

namespace {

// The host with two photographs, the upper one smaller and turned, and a displacement painted across the
// lower one, at two phases of the loop: written to the test output for a person to look at.
class EditorCanvasHostSnapshotTest : public canvastest::HostTest {
protected:
    quorbel::ui::Size canvasSize() const override { return {540, 960}; }
};

// Loads two fixture photos, paints a displacement stroke across the lower one, then renders the
// canvas at two loop phases and saves both as PNGs.
TEST_F(EditorCanvasHostSnapshotTest, TwoPhotosWithAPaintedDisplacement) {
    const auto dir = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
    auto lowerPhoto = graphics::imageWithContentsOfFile(dir / "Canon_40D.jpg");
    auto upperPhoto = graphics::imageWithContentsOfFile(dir / "DSCN0010.jpg");
    ASSERT_TRUE(lowerPhoto && upperPhoto) << "fixture photos missing in " << dir;

    const foundation::UUID lower, upper;
    host->addLayer(lowerPhoto, std::nullopt, lower, true, false);
    // Scales the upper photo to 270 pixels wide before it is rotated by 0.2 and moved to (230,
    // 560).
    const double scale = 270.0 / upperPhoto->width();
    host->addLayer(upperPhoto,
                   graphics::AffineTransform::scale(scale, scale)
                       .rotatedBy(0.2)
                       .then(graphics::AffineTransform::translation(230, 560)),
                   upper, true, false);
    auto node = host->layerNode(lower);
    ASSERT_TRUE(node && host->layerNode(upper));
    node->animationSpeed = 0.5f;

    // The tool is made directly and set as gesture target instead of going through
    // attachEditController, so mode, size and feather are all set here.
    auto tool = DisplaceEditController::make(node);
    tool->mode = DisplaceEditController::Mode::draw;
    tool->size = 0.6f;
    tool->feather = 0.6f;
    host->setGestureTarget(std::shared_ptr<LayerEditController>(tool));
    // A frame is drawn after the first point so the stroke starts on a rendered texture.
    host->didPan(*host->canvas, State::began, {40, 300, 1}, {0, 0, 1});
    drawFrame();
    // Moves every 20 px along a slope of 0.2, so at x = 500 the point is 300 + 0.2 * 460 = 392,
    // where the stroke ends.
    for (float x = 60; x <= 500; x += 20) {
        host->didPan(*host->canvas, State::changed, {x, 300 + 0.2f * (x - 40), 1}, {20, 4, 1});
    }
    host->didPan(*host->canvas, State::ended, {500, 392, 1}, {0, 0, 1});
    // The end-of-displacement post means the stroke has been stored, so the map being snapshotted
    // is complete.
    ASSERT_TRUE(drawUntil([&] { return !postedNamed("AppNotification_Canvas_endDrawingDisplace").empty(); }));

    std::vector<std::shared_ptr<const graphics::Image>> shots;
    // Setting host->time directly picks the phase, and the wait for a newly completed frame makes
    // the snapshot show that phase.
    for (float t : {0.0f, 0.4f}) {
        host->time = t;
        const int frames = host->framesCompleted;
        ASSERT_TRUE(drawUntil([&] { return host->framesCompleted > frames; }));
        // Finishes the GPU queue so the window snapshot contains the frame just drawn.
        enginetest::finishQueue(*host->context);
        auto shot = window->snapshot();
        ASSERT_TRUE(shot);
        quorbel::ui::testing::savePNG(*shot,
                                      "editor_canvas_host_phase_" + std::to_string(int(t * 10)) + ".png");
        shots.push_back(shot);
    }
    // The displaced region moves between the two phases; the picture is there (not a blank canvas).
    ASSERT_EQ(shots[0]->width(), shots[1]->width());
    // Compares the first byte of each 4-byte pixel between the two phases and counts those
    // differing by more than 8, which must be over one pixel in 200.
    size_t changed = 0;
    const auto a = shots[0]->pixels();
    const auto b = shots[1]->pixels();
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::abs(int(a[i]) - int(b[i])) > 8) {
            ++changed;
        }
    }
    EXPECT_GT(changed, a.size() / 4 / 200) << "the painted flow moves the picture";
}

} // namespace
