#include "GpuTestSupport.h"

#include "QVMetalCanvas/RenderImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

// A white picture turned by 20 degrees over black, drawn into a 64 x 64 target at one sample and at four
// samples per pixel (resolved). Without multisampling the shaders smooth its edges, so both pictures must
// agree closely, edge pixels included; hard edges would leave every pixel black or white.
class QVMetalCanvasEdgeSmoothingTest : public GpuTest {
protected:
    std::vector<Bgra> draw(int samples) {
        auto root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = {64, 64};
        auto image = std::make_shared<RenderImage>(context.get(), float2{36, 36});
        image->texture =
            enginetest::makeTexture(*context, 4, 4, std::vector<Bgra>(16, Bgra{255, 255, 255, 255}));
        image->textureProvider = nullptr;
        image->setPremultipliedAlpha(true);
        image->pipelineDescriptor.sampleCount = samples;
        image->setTransform(float3x3Translation(32, 32) * float3x3RotationDegrees(20) *
                            float3x3Translation(-18, -18));
        root->addChild(image);
        auto output = enginetest::makeTarget(*context, 64, 64);
        if (samples == 1) {
            enginetest::renderFrame(*context, *root, output);
        } else {
            enginetest::renderFrame(*context, *root, enginetest::makeTarget(*context, 64, 64, samples),
                                    {0, 0, 0, 0}, output);
        }
        enginetest::saveSnapshot("edge_smoothing_" + std::to_string(samples), *output);
        return enginetest::readPixels(*output);
    }
};

TEST_F(QVMetalCanvasEdgeSmoothingTest, SingleSampledEdgesMatchMultisampledOnes) {
    const auto single = draw(1);
    const auto multi = draw(4);
    ASSERT_EQ(single.size(), multi.size());
    int partial = 0;
    int worst = 0;
    for (size_t i = 0; i < single.size(); ++i) {
        const int grey = single[i][0];
        partial += grey > 24 && grey < 231;
        worst = std::max(worst, std::abs(grey - int(multi[i][0])));
    }
    // Four edges of 36 pixels each cross about 4 x 36 x (cos 20 + sin 20) / 1.3 pixels partly.
    EXPECT_GT(partial, 100) << "edge pixels are graded, not hard";
    // Four samples grade coverage in quarters; the smoothing measures it exactly.
    EXPECT_LE(worst, 80);
}

} // namespace
