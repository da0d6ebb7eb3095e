#include "CanvasHostTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "QVMetalCanvas/KRBlendingMode.h"
#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace foundation = quorbel::foundation;
namespace graphics = quorbel::graphics;
using enginetest::Bgra;

namespace {

// The canvas is 100 x 200 pixels. A square layer fits its middle, so bands above and below stay uncovered.
class ExportBackdropTest : public canvastest::HostTest {
protected:
    std::vector<Bgra> exportedFrame() {
        auto generator = ImageGenerator::make(host->canvas);
        auto texture = generator->renderFrame(100, 200);
        EXPECT_TRUE(texture);
        return texture ? enginetest::readPixels(*texture) : std::vector<Bgra>{};
    }
    static Bgra at(const std::vector<Bgra>& frame, int x, int y) { return frame[std::size_t(y * 100 + x)]; }
};

void expectNear(const Bgra& actual, const Bgra& expected, int tolerance, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), tolerance)
            << what << ": channel " << c << " is " << int(actual[c]) << ", expected " << int(expected[c]);
}

// Whatever its mode, a half-opaque layer over nothing shows its colour at half strength over black, and
// what no layer covers is opaque black.
TEST_F(ExportBackdropTest, FramesShowTheLayersOverOpaqueBlackInEveryMode) {
    auto layer = addLayer(foundation::UUID(), 100, 100, {200, 100, 50, 255});
    layer->setAlpha(0.5f);
    for (int raw = 0; raw <= 12; ++raw) {
        SCOPED_TRACE(raw);
        layer->setBlendingMode(*KRBlendingModeFromRaw(raw));
        const auto frame = exportedFrame();
        ASSERT_EQ(frame.size(), 100u * 200u);
        expectNear(at(frame, 50, 100), {25, 50, 100, 255}, 2, "covered centre");
        expectNear(at(frame, 50, 10), {0, 0, 0, 255}, 0, "uncovered top");
        expectNear(at(frame, 50, 190), {0, 0, 0, 255}, 0, "uncovered bottom");
    }
}

// Layers that all composite normally are drawn straight over opaque black; a layer in another mode sends
// the frame the long way, over nothing with the black put behind. A layer that covers everything but is
// fully transparent changes no pixel in any mode, so the two ways must give the same picture.
TEST_F(ExportBackdropTest, NormalLayersOverBlackMatchTheLayersWithTheBlackBehind) {
    const auto photo = graphics::imageWithContentsOfFile(std::filesystem::path(QUORBEL_FIXTURES_DIR) /
                                                         "photos" / "DSCN0010.jpg");
    ASSERT_TRUE(photo);
    const foundation::UUID photoID;
    host->addLayer(photo, std::nullopt, photoID, true, false);
    host->layerNode(photoID)->setAlpha(0.7f);
    auto veil = addLayer(foundation::UUID(), 100, 100, {40, 220, 90, 160});
    veil->setAlpha(0.6f);
    auto clear = addLayer(foundation::UUID(), 100, 200, {255, 255, 255, 255});
    clear->setAlpha(0);

    const auto overBlack = exportedFrame();
    clear->setBlendingMode(KRBlendingMode::multiply);
    const auto blackBehind = exportedFrame();
    ASSERT_EQ(overBlack.size(), blackBehind.size());
    int differing = 0;
    for (std::size_t i = 0; i < overBlack.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(overBlack[i][c]) - int(blackBehind[i][c])) > 1 && ++differing <= 5)
                ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << int(overBlack[i][c])
                              << " over black, " << int(blackBehind[i][c]) << " with the black behind";
    }
    EXPECT_EQ(differing, 0);
    expectNear(at(overBlack, 50, 100), at(blackBehind, 50, 100), 1, "centre");
}

} // namespace
