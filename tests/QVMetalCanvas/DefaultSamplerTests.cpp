#include "GpuTestSupport.h"

#include "QVMetalCanvas/RenderImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using enginetest::Bgra;
using enginetest::GpuTest;

namespace {

// The context's default sampler as an image node uses it: a 4 x 1 texture of greys 20, 80, 140, 200 drawn
// into a one-row target. Expected values follow from the filter definitions: texel i is centred at i + 0.5,
// a linear filter weighs the two nearest centres, and a mirrored repeat reflects the texture at each edge.
class QVMetalCanvasDefaultSamplerTest : public GpuTest {
protected:
    std::vector<int> draw(float width, float uvWidth) {
        auto root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = {width, 1};
        auto image = std::make_shared<RenderImage>(context.get(), float2{width, 1});
        image->texture = enginetest::makeTexture(
            *context, 4, 1,
            {Bgra{20, 20, 20, 255}, {80, 80, 80, 255}, {140, 140, 140, 255}, {200, 200, 200, 255}});
        image->textureProvider = nullptr;
        image->setPremultipliedAlpha(true);
        if (uvWidth != 1) {
            image->vertices[1].texturePosition.x = uvWidth;
            image->vertices[2].texturePosition.x = uvWidth;
            std::memcpy(image->vertexBuffer->contents(), image->vertices.data(), sizeof(image->vertices));
        }
        root->addChild(image);
        auto target = enginetest::makeTarget(*context, static_cast<size_t>(width), 1);
        enginetest::renderFrame(*context, *root, target);
        std::vector<int> greys;
        for (const Bgra& p : enginetest::readPixels(*target)) {
            greys.push_back(p[0]);
        }
        return greys;
    }
};

void expectNear(const std::vector<int>& got, const std::vector<int>& expected,
                const std::vector<int>& skip = {}) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::find(skip.begin(), skip.end(), static_cast<int>(i)) == skip.end()) {
            EXPECT_NEAR(got[i], expected[i], 2) << "pixel " << i;
        }
    }
}

TEST_F(QVMetalCanvasDefaultSamplerTest, MagnifiedTextureIsBlendedLinearlyAndEdgesDoNotWrap) {
    // Twice the size: pixel i samples at texel coordinate i / 2 + 0.25, so neighbours mix 3:1 and 1:3. The
    // outermost pixels reach half a texel past the edge and see the edge texel (a plain repeat would mix in
    // the opposite edge); a nearest filter would give pairs of equal greys.
    expectNear(draw(8, 1), {20, 35, 65, 95, 125, 155, 185, 200});
}

TEST_F(QVMetalCanvasDefaultSamplerTest, MinifiedTextureTakesTheNearestTexel) {
    // Three pixels over four texels: pixels 0 and 2 fall inside texels 0 and 3 (at 0.67 and 3.33), where a
    // linear filter would give 30 and 190. Pixel 1 falls on a texel boundary and is not checked.
    expectNear(draw(3, 1), {20, 0, 200}, {1});
}

TEST_F(QVMetalCanvasDefaultSamplerTest, CoordinatesPastTheEdgeMirrorTheTexture) {
    // Texture coordinates 0 ... 2 over eight pixels: the second copy comes back reversed (clamping would
    // repeat the last grey, a plain repeat would start again from the first).
    expectNear(draw(8, 2), {20, 80, 140, 200, 200, 140, 80, 20});
}

} // namespace
