/*
 * Tests the mask, displace and adjustments edit controllers on a 400 x 400 layer node, with a 200
 * x 400 screen at scale 2. It covers how each controller installs itself on the node and how the
 * brush side follows from size, screen scale, delegate scale and layer zoom. It checks that
 * strokes are stamped a tenth of the brush apart, read back from the brush generator's queued
 * transforms and colours. It also checks how menu options and stored settings objects are written
 * into the tools and the node.
 */
#include "Editor/Canvas/AdjustmentsEditController.h"
#include "Editor/Canvas/BrushDisplaceGenerator.h"
#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/LayerSettingsApplying.h"
#include "Editor/Canvas/MaskEditController.h"

#include "CanvasTestSupport.h"
#include "Model/MenuViewModel.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "QVMetalCanvas/Filters.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/DeviceIdiom.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

namespace ui = quorbel::ui;
using canvastest::makeNode;

namespace {

// A delegate whose brushScale is fixed. Tests hold it in a shared_ptr for setDelegate.
class FixedScale : public LayerEditControllerDelegate {
public:
    explicit FixedScale(float scale) : scale(scale) {}
    float scale;
    float brushScale() override { return scale; }
};

class EditorCanvasToolTest : public canvastest::StoreGpuTest {
protected:
    void SetUp() override {
        StoreGpuTest::SetUp();
        // Screen scale 2 enters every brush side below.
        ui::Screen::main().configure({200, 400}, 2);
        node = makeNode(*context, 400, 400);
    }
    void TearDown() override {
        ui::DeviceIdiom::setCurrentForTesting(std::nullopt);
        StoreGpuTest::TearDown();
    }
    std::shared_ptr<RenderDisplaceImage> node;
};

TEST_F(EditorCanvasToolTest, MaskToolInstallsItsGeneratorAtHalfSize) {
    auto tool = MaskEditController::make(node);
    ASSERT_TRUE(tool);
    EXPECT_EQ(node->maskTextureProvider, tool->brushGenerator);
    // The generator is half the 400 x 400 layer.
    EXPECT_EQ(tool->brushGenerator->size, (float2{200, 200}));
    EXPECT_EQ(tool->mode, MaskEditController::Mode::unknown);
    EXPECT_TRUE(tool->isModeChanged);
    // Adds nothing on the default idiom and 100 on pad; TearDown resets the idiom.
    EXPECT_EQ(tool->padBrushAddition, 0.0f);
    ui::DeviceIdiom::setCurrentForTesting(ui::UserInterfaceIdiom::pad);
    EXPECT_EQ(MaskEditController::make(node)->padBrushAddition, 100.0f);
    EXPECT_EQ(DisplaceEditController::make(node)->padBrushAddition, 100.0f);
}

TEST_F(EditorCanvasToolTest, MaskStrokeStampsTheFirstPointThenEveryTenthOfTheBrush) {
    auto tool = MaskEditController::make(node);
    tool->size = 0.2f; // 40.5 points -> round(40.5) = 41 -> 41 × 2 (screen) × 0.5 = 41 pixels
    tool->updateBrush();
    ASSERT_TRUE(tool->brushGenerator->brush());
    EXPECT_EQ(tool->brushGenerator->brush()->texture->width(), 41u);
    // Layer point (100, 100) is generator point (50, 50). The mask tool stamps its first point at
    // once.
    tool->addPoint({100, 100});
    ASSERT_EQ(tool->brushGenerator->toRenderTransforms.size(), 1u);
    EXPECT_EQ(tool->previousPoint, (float2{50, 50}));
    // 10.25 generator pixels right: 2.5 spacings of 4.1.
    tool->addPoint({120.5f, 100});
    // 10.25 / 4.1 = 2.5 spacings give two more stamps, 3 in all. The previous point moves 2 × 4.1
    // from 50 to 58.2, and the half spacing left over carries on.
    EXPECT_EQ(tool->brushGenerator->toRenderTransforms.size(), 3u);
    EXPECT_NEAR(tool->previousPoint->x, 58.2f, 1e-4f);
}

TEST_F(EditorCanvasToolTest, DisplaceStrokeRecordsTheFirstPointAndColoursEveryStamp) {
    auto tool = DisplaceEditController::make(node);
    EXPECT_EQ(node->displaceTextureProvider, tool->brushGenerator);
    EXPECT_EQ(tool->animationSpeed, 1.0f);
    tool->size = 0.2f;
    tool->mode = DisplaceEditController::Mode::draw;
    tool->opacity = 0.6f;
    tool->updateBrush();
    tool->addPoint({100, 100});
    // Unlike the mask tool, the displace tool stamps nothing for the first point.
    EXPECT_TRUE(tool->brushGenerator->toRenderTransforms.empty());
    EXPECT_TRUE(tool->brushGenerator->toRenderColors.empty());
    // 3.2 spacings (of 4.1 generator pixels) downwards.
    tool->addPoint({100, 100 + 2 * 3.2f * 4.1f});
    // 2 × 3.2 × 4.1 layer pixels are 3.2 spacings in generator pixels, so three whole spacings
    // give three stamps, each with a colour. The colour's z is the opacity, 0.6.
    ASSERT_EQ(tool->brushGenerator->toRenderColors.size(), 3u);
    EXPECT_EQ(tool->brushGenerator->toRenderTransforms.size(), 3u);
    for (const auto& colour : tool->brushGenerator->toRenderColors) {
        EXPECT_NEAR(colour.x, 0.5f, 1e-6f);
        EXPECT_EQ(colour.y, 1.0f);
        EXPECT_EQ(colour.z, 0.6f);
    }
}

TEST_F(EditorCanvasToolTest, BrushSideNeverFallsToZero) {
    // Size 0 (0.5 points) on a layer magnified 10 times: round(0.05) = 0 points.
    node->setTransform(float3x3Scale(10, 10));
    auto delegate = std::make_shared<FixedScale>(1.0f);
    // 0.5 points at layer zoom 10 is 0.05, which rounds to 0 but comes out as side 1 for both
    // tools.
    for (auto brushSide : {brushtip::side(*MaskEditController::make(node), 0.5),
                           brushtip::side(*DisplaceEditController::make(node), 0.5)}) {
        EXPECT_EQ(brushSide, 1);
    }
    auto tool = MaskEditController::make(node);
    tool->setDelegate(delegate);
    tool->updateBrush();
    ASSERT_TRUE(tool->brushGenerator->brush());
    tool->addPoint({0, 0});
    tool->addPoint({40, 0});
    // At side 1 the spacing is 0.1. The 40 layer pixels are 20 generator pixels, which bounds the
    // stroke at 1 + 200 stamps.
    EXPECT_LE(tool->brushGenerator->toRenderTransforms.size(), 1u + 200u);
}

TEST_F(EditorCanvasToolTest, BrushSideFollowsTheDelegatesScaleAndTheLayerZoom) {
    struct Case {
        float delegateScale; // 0: no delegate
        float layerZoom;
        int side;
    };
    // round(100.5 / zoom) points × screen scale 2 × brush scale × generator scale 0.5.
    const Case cases[] = {{0, 1, 101}, {2, 1, 202}, {0, 2, 50}, {0.5f, 2, 25}};
    for (const auto& c : cases) {
        node->setTransform(float3x3Scale(c.layerZoom, c.layerZoom));
        auto tool = MaskEditController::make(node);
        auto delegate = std::make_shared<FixedScale>(c.delegateScale);
        // A scale of 0 means no delegate is set.
        if (c.delegateScale > 0) {
            tool->setDelegate(delegate);
        }
        EXPECT_EQ(brushtip::side(*tool, 100.5), c.side) << c.delegateScale << " " << c.layerZoom;
    }
}

TEST_F(EditorCanvasToolTest, AdjustmentToolSharesTheNodesOneFilter) {
    auto first = AdjustmentsEditController::make(node);
    auto second = AdjustmentsEditController::make(node);
    ASSERT_TRUE(first && second && first->adjustmentFilter);
    // Both tools get the same filter, and the node gains only one.
    EXPECT_EQ(first->adjustmentFilter, second->adjustmentFilter);
    EXPECT_EQ(node->filters->filters.size(), 1u);

    MenuViewModel::Options options;
    for (const char* key : {"hue", "saturation", "contrast", "brightness", "opacity"}) {
        options[key] = std::make_shared<MenuViewModel::Option>(0, 100, 0.25f);
    }
    options["blending"] = std::make_shared<MenuViewModel::Option>(0, 10, 0.0f);
    // Index 3 gives screen, while indices 11 and 12, beyond the option's 0 to 10 range, give
    // normal. Without a blending key the mode is set back to normal, while apply(nullptr) leaves
    // the alpha as it was.
    options["blending"]->setIndex(3);
    MenuViewModel model(options);
    first->apply(&model);
    EXPECT_EQ(first->adjustmentFilter->hue(), 0.25f);
    EXPECT_EQ(first->adjustmentFilter->brightness(), 0.25f);
    EXPECT_EQ(node->alpha(), 0.25f);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::screen);
    for (int index : {11, 12}) {
        options["blending"]->setIndex(index);
        first->apply(&model);
        EXPECT_EQ(node->blendingMode(), KRBlendingMode::normal) << index;
    }
    node->setBlendingMode(KRBlendingMode::screen);
    model.options.erase("blending");
    first->apply(&model);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::normal);
    node->setAlpha(0.9f);
    first->apply(nullptr);
    EXPECT_EQ(node->alpha(), 0.9f);
}

TEST_F(EditorCanvasToolTest, SettingsWriteTheirFieldsIntoTheTools) {
    // Fill true turns the mask's erase mode into fill and marks the mode changed. A second apply
    // with the same mode clears isModeChanged.
    auto mix = MixSettingsМО::make(store);
    mix->setFill(true);
    mix->setFeather(0.3f);
    mix->setOpacity(0.8f);
    mix->setBrushSize(0.4f);
    auto mask = MaskEditController::make(node);
    mask->mode = MaskEditController::Mode::erase;
    applySettings(mix.get(), *mask);
    EXPECT_EQ(mask->mode, MaskEditController::Mode::fill);
    EXPECT_TRUE(mask->isModeChanged);
    applySettings(mix.get(), *mask);
    EXPECT_FALSE(mask->isModeChanged);
    EXPECT_EQ(mask->feather, 0.3f);
    EXPECT_EQ(mask->opacity, 0.8f);
    EXPECT_EQ(mask->size, 0.4f);

    auto animate = AnimateSettingsМО::make(store);
    auto displace = DisplaceEditController::make(node);
    animate->setAnimate(true);
    animate->setSpeed(0.3f);
    animate->setStrength(0.7f);
    // Feather 0 comes out as 0.1, and feather 1 stays 1.
    for (auto [feather, expected] : {std::pair{0.0f, 0.1f}, std::pair{1.0f, 1.0f}}) {
        animate->setFeather(feather);
        applySettings(animate.get(), *displace);
        EXPECT_EQ(displace->feather, expected);
    }
    // Animate gives draw mode. The speed reaches both the tool and the node, and the strength
    // becomes the tool's opacity.
    EXPECT_EQ(displace->mode, DisplaceEditController::Mode::draw);
    EXPECT_EQ(displace->animationSpeed, 0.3f);
    EXPECT_EQ(node->animationSpeed, 0.3f);
    EXPECT_EQ(displace->opacity, 0.7f);

    auto adjust = AdjustmentSettingsМО::make(store);
    adjust->setBlending(12);
    adjust->setOpacity(0.25f);
    adjust->setHue(0.6f);
    auto adjustments = AdjustmentsEditController::make(node);
    node->setBlendingMode(KRBlendingMode::multiply);
    // Blending 12 sets a node in multiply back to normal; the opacity becomes the node's alpha and
    // the hue reaches the shared filter.
    applySettings(adjust.get(), *adjustments);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::normal);
    EXPECT_EQ(node->alpha(), 0.25f);
    EXPECT_EQ(adjustments->adjustmentFilter->hue(), 0.6f);

    // Absent settings change neither the tool nor the node.
    const auto before = displace->feather;
    // Typed null pointers pick each applySettings overload.
    applySettings(static_cast<const AnimateSettingsМО*>(nullptr), *displace);
    applySettings(static_cast<const MixSettingsМО*>(nullptr), *mask);
    applySettings(static_cast<const AdjustmentSettingsМО*>(nullptr), *adjustments);
    EXPECT_EQ(displace->feather, before);
    EXPECT_EQ(mask->size, 0.4f);
    EXPECT_EQ(node->alpha(), 0.25f);
}

} // namespace
