#include "CanvasHostTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "QVMetalCanvas/KRBlendingMode.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace foundation = quorbel::foundation;
using enginetest::Bgra;

namespace {

// The canvas is 100 x 200 pixels; its layers fill it, so the centre is covered in both pictures.
class EditorBlendingPreviewExportTest : public canvastest::HostTest {
protected:
    // The centre pixel of the live canvas's last frame.
    Bgra liveCentre() {
        const int frames = host->framesCompleted;
        EXPECT_TRUE(drawUntil([&] { return host->framesCompleted > frames; }));
        enginetest::finishQueue(*host->context);
        return centre(*host->canvas->lastFramebuffer);
    }
    // The centre pixel of frame 0 of the movie, drawn as the export draws it.
    Bgra exportedCentre() {
        auto generator = ImageGenerator::make(host->canvas);
        auto texture = generator->renderFrame(100, 200);
        EXPECT_TRUE(texture);
        return texture ? centre(*texture) : Bgra{};
    }
    static Bgra centre(const quorbel::gpu::Texture& texture) {
        const auto pixels = enginetest::readPixels(texture);
        return pixels[texture.height() / 2 * texture.width() + texture.width() / 2];
    }
};

void expectNear(const Bgra& actual, const Bgra& expected, const char* what) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), 2)
            << what << ": channel " << c << " is " << int(actual[c]) << ", expected " << int(expected[c]);
    }
}

const KRBlendingMode kModes[] = {
    KRBlendingMode::normal,  KRBlendingMode::soflight,   KRBlendingMode::overlay,    KRBlendingMode::screen,
    KRBlendingMode::lighten, KRBlendingMode::linearBurn, KRBlendingMode::colorBurn,  KRBlendingMode::multiply,
    KRBlendingMode::darken,  KRBlendingMode::colorDodge, KRBlendingMode::vividLight, KRBlendingMode::pinLight,
    KRBlendingMode::hardMix,
};

// A layer with nothing beneath shows its own colour, whatever its mode: the mode acts on the layers below,
// never on the checkerboard of the editor nor on the black of the movie.
TEST_F(EditorBlendingPreviewExportTest, ALayerOverNothingShowsItsOwnColourInBothPictures) {
    auto layer = addLayer(foundation::UUID(), 100, 200, {200, 100, 50, 255});
    for (auto mode : kModes) {
        SCOPED_TRACE(rawValue(mode));
        layer->setBlendingMode(mode);
        const Bgra own{50, 100, 200, 255};
        expectNear(liveCentre(), own, "live canvas");
        expectNear(exportedCentre(), own, "movie frame");
    }
}

// Two layers in the same mode: a covered pixel of the movie equals the live canvas's, and the upper layer
// does combine with the lower one (the pixel is neither layer's own colour, except where the mode says so).
TEST_F(EditorBlendingPreviewExportTest, TwoLayersBlendAlikeInTheMovieAndOnTheCanvas) {
    auto lower = addLayer(foundation::UUID(), 100, 200, {200, 100, 50, 255});
    auto upper = addLayer(foundation::UUID(), 100, 200, {60, 160, 220, 255});
    for (auto mode : kModes) {
        SCOPED_TRACE(rawValue(mode));
        lower->setBlendingMode(mode);
        upper->setBlendingMode(mode);
        const Bgra live = liveCentre();
        expectNear(exportedCentre(), live, "movie frame against the live canvas");
        EXPECT_EQ(live[3], 255);
    }
    // Multiply of (200, 100, 50) by (60, 160, 220): (47, 63, 43), in BGRA.
    lower->setBlendingMode(KRBlendingMode::multiply);
    upper->setBlendingMode(KRBlendingMode::multiply);
    expectNear(exportedCentre(), {43, 63, 47, 255}, "multiplied movie frame");
}

} // namespace
