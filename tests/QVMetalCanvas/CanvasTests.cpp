/*
 * Tests a canvas that owns a view-backed drawable and draws a background root under a layer root.
 * The fixture puts an 8 × 8 container at scale 1 in a host view. Each test makes a canvas in it,
 * builds nodes, and draws frames through the canvas's view. It then reads back the last captured
 * framebuffer and runs the main run loop until the counting delegate has seen the did-render
 * calls. Viewport sizing, child management, draw order, sample counts, the limit on frames in
 * flight, pausing and the kept background copy are each checked.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/MetalView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace gpu = quorbel::gpu;
namespace ui = quorbel::ui;
using enginetest::Bgra;
using enginetest::GpuTest;
using quorbel::foundation::RunLoop;

namespace {

// Counts the delegate calls; did-render calls that arrive on any thread but the main one are counted apart,
// and every test of the fixture ends by checking there were none.
class CountingDelegate : public KRCanvasDelegate {
public:
    // Atomic because delegate calls and the test's reads can run on different threads; the
    // fourth-frame test draws from a thread of its own.
    std::atomic<int> willRender{0};
    std::atomic<int> didRender{0};
    std::atomic<int> didRenderOffMain{0};
    void canvasWillRender(KRCanvas&) override { ++willRender; }
    void canvasDidRender(KRCanvas&) override {
        ++didRender;
        if (!quorbel::foundation::DispatchQueue::isMainThread()) {
            ++didRenderOffMain;
        }
    }
};

class QVMetalCanvasCanvasTest : public GpuTest {
protected:
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ui::View> container;
    std::shared_ptr<CountingDelegate> counter = std::make_shared<CountingDelegate>();

    void SetUp() override {
        GpuTest::SetUp();
        // At scale 1 the 8 × 8 point views give an 8 × 8 pixel drawable, so the pixel indices
        // below are row × 8 + column.
        ui::Screen::main().configure({200, 400}, 1);
        host = std::make_shared<ui::View>(ui::Rect{0, 0, 8, 8});
        container = std::make_shared<ui::View>(ui::Rect{0, 0, 8, 8});
        host->addSubview(container);
    }

    void TearDown() override {
        // Checked once per test, after the frames it drew have reported back.
        EXPECT_EQ(counter->didRenderOffMain, 0) << "canvasDidRender reached the delegate off the main thread";
        GpuTest::TearDown();
    }

    // Layout runs before returning, so the canvas has its drawable size and the metal view its
    // frame when the test reads them.
    std::shared_ptr<KRCanvas> makeCanvas(std::optional<ui::Size> preferred = std::nullopt) {
        auto canvas = KRCanvas::make(context.get(), container, preferred);
        canvas->delegate = counter;
        container->layoutIfNeeded();
        return canvas;
    }

    // Tests wait for did-render calls by running the main run loop until done returns true; the
    // expectation fails if that takes more than 10 seconds.
    void drainMainQueue(const std::function<bool()>& done) {
        EXPECT_TRUE(RunLoop::main().runUntil(done, 10.0));
    }

    std::shared_ptr<RenderQuad> quad(float2 size, float2 at) {
        auto q = std::make_shared<RenderQuad>(context.get(), size);
        q->setTransform(float3x3Translation(at.x, at.y));
        return q;
    }
};

TEST_F(QVMetalCanvasCanvasTest, MetalViewFillsTheContainer) {
    auto canvas = makeCanvas();
    ASSERT_TRUE(canvas->metalView);
    EXPECT_EQ(canvas->metalView->superview(), container);
    EXPECT_EQ(canvas->metalView->frame(), container->bounds());
    EXPECT_FALSE(canvas->metalView->framebufferOnly);
    EXPECT_EQ(canvas->metalView->preferredFramesPerSecond(), 120);
    EXPECT_EQ(canvas->metalView->sampleCount(), 1u);
    // The view reported its drawable size, and without a preferred size the viewport follows it.
    EXPECT_EQ(canvas->drawableSize, (ui::Size{8, 8}));
    EXPECT_EQ(canvas->viewportPixelSize(), (float2{8, 8}));
}

TEST_F(QVMetalCanvasCanvasTest, PreferredSizeFixesTheViewport) {
    auto canvas = makeCanvas(ui::Size{1080, 1920});
    EXPECT_EQ(canvas->node->viewportPixelSize, (float2{1080, 1920}));
    // The drawable is half the preferred size: 1080 / 540 gives a viewport scale of 2, while the
    // viewport keeps the preferred size.
    canvas->drawableSizeChanged({540, 960});
    EXPECT_EQ(canvas->viewportPixelSize(), (float2{1080, 1920}));
    EXPECT_FLOAT_EQ(canvas->viewportScale(), 2.0f);

    // Clearing the preferred size leaves the viewport as it was until the next drawable report,
    // which then sets it to the drawable size.
    canvas->setPrefferedSize(std::nullopt);
    EXPECT_EQ(canvas->viewportPixelSize(), (float2{1080, 1920}));
    canvas->drawableSizeChanged({300, 600});
    EXPECT_EQ(canvas->viewportPixelSize(), (float2{300, 600}));
}

TEST_F(QVMetalCanvasCanvasTest, DrawableReportsReachBothTrees) {
    auto canvas = makeCanvas();
    auto layer = std::make_shared<RenderNode>(context.get());
    auto nested = std::make_shared<RenderNode>(context.get());
    layer->addChild(nested);
    canvas->addNode(layer);
    auto background = std::make_shared<RenderNode>(context.get());
    canvas->addBackgroundNode(background);
    // One report sets the viewport size on both roots and on every descendant, the nested node
    // included.
    canvas->drawableSizeChanged({640, 480});
    for (const auto& n : {canvas->node, canvas->backgroundNode, layer, nested, background}) {
        EXPECT_EQ(n->viewportPixelSize, (float2{640, 480}));
    }
}

TEST_F(QVMetalCanvasCanvasTest, RootChildrenAddMoveRemoveAndIndex) {
    auto canvas = makeCanvas();
    auto a = std::make_shared<RenderNode>(context.get());
    auto b = std::make_shared<RenderNode>(context.get());
    auto grandchild = std::make_shared<RenderNode>(context.get());
    canvas->addNode(a);
    canvas->addNode(b);
    a->addChild(grandchild);
    // moveNode and removeNode act only on the root's direct children: the grandchild calls change
    // nothing, so the root keeps two children and the grandchild stays under a.
    canvas->moveNode(b.get(), 0);
    EXPECT_EQ(canvas->nodeAtIndex(0), b);
    EXPECT_EQ(canvas->nodeAtIndex(1), a);
    canvas->moveNode(grandchild.get(), 0);
    canvas->removeNode(grandchild.get());
    EXPECT_EQ(canvas->node->children().size(), 2u);
    EXPECT_EQ(grandchild->parent(), a);
    // Indices outside 0 … count − 1 return null.
    EXPECT_EQ(canvas->nodeAtIndex(-1), nullptr);
    EXPECT_EQ(canvas->nodeAtIndex(2), nullptr);
    // Removing b detaches it, clearing its parent, and a moves down to index 0.
    canvas->removeNode(b.get());
    EXPECT_EQ(canvas->nodeAtIndex(0), a);
    EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(QVMetalCanvasCanvasTest, BackgroundDrawsUnderTheLayersInOrder) {
    auto canvas = makeCanvas();
    // Background: red over the whole canvas, then green over the left half; layers: blue over the top half.
    auto red = std::make_shared<RenderQuad>(context.get(), float2{8, 8});
    auto green = std::make_shared<RenderQuad>(context.get(), float2{4, 8});
    auto blue = std::make_shared<RenderQuad>(context.get(), float2{8, 4});
    // The draw reads the vertex buffer, so the changed colours are copied into it; sizeof covers
    // the whole array because vertices has a fixed size.
    auto paint = [](RenderQuad& q, float4 c) {
        for (auto& v : q.vertices) {
            v.color = c;
        }
        std::memcpy(q.vertexBuffer->contents(), q.vertices.data(), sizeof(q.vertices));
    };
    paint(*red, {1, 0, 0, 1});
    paint(*green, {0, 1, 0, 1});
    paint(*blue, {0, 0, 1, 1});
    // The blue layer is added before the background nodes yet draws over them; within the
    // background root, red draws before green, in insertion order.
    canvas->addNode(blue);
    canvas->addBackgroundNode(red);
    canvas->addBackgroundNode(green);
    EXPECT_EQ(canvas->backgroundNode->children().size(), 2u);
    canvas->metalView->draw();
    ASSERT_TRUE(canvas->lastFramebuffer);
    enginetest::finishQueue(*context);
    const auto pixels = enginetest::readPixels(*canvas->lastFramebuffer);
    enginetest::saveSnapshot("canvas_layers", *canvas->lastFramebuffer);
    // The readback is BGRA, so {255, 0, 0, 255} is blue. Row 0 column 6 lies in blue's top half,
    // row 7 column 1 in green's left half below blue, and row 7 column 6 only under red.
    EXPECT_EQ(pixels[0 * 8 + 6], (Bgra{255, 0, 0, 255})); // top right: blue layer
    EXPECT_EQ(pixels[7 * 8 + 1], (Bgra{0, 255, 0, 255})); // bottom left: green background
    EXPECT_EQ(pixels[7 * 8 + 6], (Bgra{0, 0, 255, 255})); // bottom right: red background
    // Waits for the frame's did-render call, so the fixture's off-main check covers it.
    drainMainQueue([&] { return counter->didRender == 1; });
}

TEST_F(QVMetalCanvasCanvasTest, MultisampledCanvasMatchesSingleSampled) {
    // The same scene (corner-colour gradient, then a multiply quad and a screen quad over part of it) at one
    // and at four samples per pixel; quad edges lie on pixel edges, so only the blending path differs.
    auto frameAt = [&](int samples) {
        // Set before the canvas is made; the canvas's view reports the same count back below.
        context->options->sampleCount = samples;
        auto canvas = makeCanvas();
        auto gradient = std::make_shared<RenderQuad>(context.get(), float2{8, 8});
        auto multiply = std::make_shared<RenderQuad>(context.get(), float2{6, 4});
        // The multiply quad covers columns 1–6 and rows 1–4 at alpha 0.8; the screen quad covers
        // the bottom-right 4 × 4 block, so the two overlap in row 4, columns 4–6.
        multiply->setTransform(float3x3Translation(1, 1));
        multiply->setBlendingMode(KRBlendingMode::multiply);
        multiply->setAlpha(0.8f);
        auto screen = std::make_shared<RenderQuad>(context.get(), float2{4, 4});
        screen->setTransform(float3x3Translation(4, 4));
        screen->setBlendingMode(KRBlendingMode::screen);
        canvas->addNode(gradient);
        canvas->addNode(multiply);
        canvas->addNode(screen);
        EXPECT_EQ(canvas->metalView->sampleCount(), static_cast<size_t>(samples));
        canvas->metalView->draw();
        enginetest::finishQueue(*context);
        auto pixels = enginetest::readPixels(*canvas->lastFramebuffer);
        // Every frame that began has completed before the container is replaced.
        drainMainQueue([&] { return counter->didRender == counter->willRender; });
        // The next canvas gets a new container in the same host.
        container = std::make_shared<ui::View>(ui::Rect{0, 0, 8, 8});
        host->addSubview(container);
        return pixels;
    };
    const auto single = frameAt(1);
    // Pipelines keep the sample count they were built with, so the second scene needs a context of its own.
    context = std::make_shared<KRContext>();
    const auto multi = frameAt(4);
    for (size_t i = 0; i < single.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(multi[i][c], single[i][c], 1) << "pixel " << i;
        }
    }
    // Pixel (2, 2) differs from pixel (0, 0), so the scene is not one flat colour and the
    // comparison above has real content.
    EXPECT_NE(single[2 * 8 + 2], single[0]);
}

TEST_F(QVMetalCanvasCanvasTest, PhotoLayersSnapshot) {
    // Two photographs as layers of a 270 x 480 canvas: the lower one fitted and colour-adjusted, the upper
    // one smaller, turned, multiplied over it and masked on its left half. Saved for a person to look at.
    host->setFrame({0, 0, 270, 480});
    container->setFrame({0, 0, 270, 480});
    // The preferred size equals the 270 × 480 drawable, so viewport pixels and drawable pixels
    // coincide.
    auto canvas = makeCanvas(ui::Size{270, 480});
    const auto photo = [](const char* name) {
        return quorbel::graphics::decodeImageFile(std::string(QUORBEL_FIXTURES_DIR) + "/photos/" + name)
            .image;
    };
    const auto lowerPhoto = photo("DSCN0010.jpg");
    const auto upperPhoto = photo("Canon_40D.jpg");
    ASSERT_TRUE(lowerPhoto && upperPhoto) << "fixture photos missing under " << QUORBEL_FIXTURES_DIR;
    auto load = [&](const auto& image) {
        return KRImage::make(context.get(), image, gpu::TextureUsage::unknown, true);
    };
    auto lower = std::make_shared<RenderImage>(load(lowerPhoto));
    lower->aspectFit({270, 480});
    auto adjustments = std::make_shared<ColorAdjustmentsFilter>(context.get());
    adjustments->setSaturation(0.9f);
    adjustments->setContrast(0.6f);
    lower->filters->addFilter(adjustments);
    auto upper = std::make_shared<RenderImage>(load(upperPhoto));
    // The scale factor 200 / width makes the image 200 pixels wide, and the translation is taken
    // from the canvas centre (135, 240) less half the image size.
    upper->setTransformAnchor(float2{upper->size().x / 2, upper->size().y / 2});
    upper->setTransform(float3x3Translation(135 - upper->size().x / 2, 240 - upper->size().y / 2) *
                        float3x3RotationDegrees(20) *
                        float3x3Scale(200 / upper->size().x, 200 / upper->size().x));
    upper->setBlendingMode(KRBlendingMode::multiply);
    // A 2 × 1 mask with a dark left texel and a white right texel.
    upper->maskTexture =
        enginetest::makeTexture(*context, 2, 1, {Bgra{40, 40, 40, 255}, Bgra{255, 255, 255, 255}});
    canvas->addNode(lower);
    canvas->addNode(upper);
    canvas->metalView->draw();
    enginetest::finishQueue(*context);
    ASSERT_TRUE(canvas->lastFramebuffer);
    // After the draw, the image's texture is its filter chain's output.
    EXPECT_EQ(lower->texture, lower->filters->output);
    enginetest::saveSnapshot("canvas_photo_layers", *canvas->lastFramebuffer);
    const auto pixels = enginetest::readPixels(*canvas->lastFramebuffer);
    EXPECT_EQ(pixels.size(), 270u * 480u);
    // The centre pixel, at row 240 and column 135, is opaque.
    EXPECT_EQ(pixels[240 * 270 + 135][3], 255);
    drainMainQueue([&] { return counter->didRender == 1; });
}

TEST_F(QVMetalCanvasCanvasTest, FrameWithoutDrawableIsAbandoned) {
    auto canvas = makeCanvas();
    // With automatic resizing off, a zero drawable size leaves the view no drawable for the frame.
    canvas->metalView->setAutoResizeDrawable(false);
    canvas->metalView->setDrawableSize({0, 0});
    canvas->metalView->draw();
    // The frame still began, but nothing was captured, and no did-render call arrives even once
    // the run loop is idle.
    EXPECT_EQ(counter->willRender, 1);
    EXPECT_EQ(canvas->lastFramebuffer, nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(counter->didRender, 0);
    // The gate is back at three free slots.
    auto& gate = *context->buffers->frameBoundarySemaphore;
    // Three zero-timeout waits succeed and a fourth times out, so the abandoned frame gave its
    // slot back; the three signals return the slots taken here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gate.wait(0.0), quorbel::foundation::DispatchTimeoutResult::success);
    }
    EXPECT_EQ(gate.wait(0.0), quorbel::foundation::DispatchTimeoutResult::timedOut);
    for (int i = 0; i < 3; ++i) {
        gate.signal();
    }
}

TEST_F(QVMetalCanvasCanvasTest, CaptureFollowsTheOption) {
    // With capture off, lastFramebuffer stays null; with it on, the canvas keeps an 8-pixel-wide
    // capture. Both frames, captured or not, send did-render, hence the wait for 2.
    context->options->captureFramebuffer = false;
    auto quiet = makeCanvas();
    quiet->metalView->draw();
    EXPECT_EQ(quiet->lastFramebuffer, nullptr);

    context->options->captureFramebuffer = true;
    auto capturing = makeCanvas();
    capturing->metalView->draw();
    auto first = capturing->lastFramebuffer;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 8u);
    drainMainQueue([&] { return counter->didRender == 2; });
}

TEST_F(QVMetalCanvasCanvasTest, FourthFrameWaitsForAFrameToComplete) {
    auto canvas = makeCanvas();
    // Completion handlers run in commit order, so one that blocks holds back every later frame's.
    std::promise<void> release;
    auto released = release.get_future().share();
    // Committed before any frame; its completion handler blocks until release is set, so no frame
    // committed after it can complete and free its slot.
    auto blocker = context->commandQueue->makeCommandBuffer();
    blocker->addCompletedHandler([released](gpu::CommandBuffer&) { released.wait(); });
    blocker->commit();

    // Three frames take the three slots.
    for (int i = 0; i < 3; ++i) {
        canvas->metalView->draw();
    }
    EXPECT_EQ(counter->willRender, 3);
    std::atomic<bool> fourthDone{false};
    // The fourth frame runs on its own thread because it blocks waiting for a slot; willRender
    // staying at 3 shows the wait comes before the frame begins.
    std::thread fourth([&] {
        canvas->drawFrame();
        fourthDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fourthDone);
    EXPECT_EQ(counter->willRender, 3);

    // Releasing the blocker lets the earlier frames complete, so a slot frees and the fourth frame
    // begins and finishes.
    release.set_value();
    fourth.join();
    EXPECT_EQ(counter->willRender, 4);
    drainMainQueue([&] { return counter->didRender == 4; });
}

TEST_F(QVMetalCanvasCanvasTest, PausedCanvasDrawsNothingButFinishesFramesInFlight) {
    // In a visible window the view draws frames on its own; the test waits for two of them.
    auto window = ui::Window::make({.headless = true, .size = ui::Size{8, 8}, .scale = 1.0});
    window->addSubview(host);
    auto canvas = makeCanvas();
    window->makeKeyAndVisible();
    drainMainQueue([&] { return counter->didRender >= 2; });

    canvas->setIsPaused(true);
    EXPECT_TRUE(canvas->metalView->isPaused());
    // Frames begun before the pause must still complete, and none may start in the 100 ms that
    // follow.
    const int started = counter->willRender;
    drainMainQueue([&] { return counter->didRender == started; });
    RunLoop::main().runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(counter->willRender, started);
    EXPECT_EQ(counter->didRender, started);

    // Unpausing resumes drawing, so willRender rises again.
    canvas->setIsPaused(false);
    drainMainQueue([&] { return counter->willRender > started; });
    host->removeFromSuperview();
}

} // namespace

namespace {

// A 4 x 4 checkerboard-like backdrop of three colours, stretched over the canvas with linear filtering, and
// two translucent layers; the layers' blending mode is given.
struct BackdropScene {
    // backdrop is the 4 × 4 texture the background image draws; lower and upper are the two
    // translucent layers over it.
    std::shared_ptr<gpu::Texture> backdrop;
    std::shared_ptr<RenderImage> background;
    std::shared_ptr<RenderQuad> lower;
    std::shared_ptr<RenderQuad> upper;
};

BackdropScene backdropScene(KRContext& context, const std::shared_ptr<gpu::Texture>& backdrop,
                            KRBlendingMode upperMode, float2 canvasSize) {
    // The 1 × 1 image exists only to build a RenderImage. Its provider is removed and the shared
    // backdrop texture set in its place, so painting the backdrop changes what the background
    // shows.
    BackdropScene scene{backdrop, nullptr, nullptr, nullptr};
    auto image = KRImage::make(&context, enginetest::makeImage(1, 1, {{0, 0, 0, 255}}),
                               gpu::TextureUsage::unknown, true);
    scene.background = std::make_shared<RenderImage>(image);
    scene.background->textureProvider = nullptr;
    scene.background->texture = backdrop;
    // Sized to the 4 × 4 texture before being filled to the canvas size.
    scene.background->setSize({4, 4});
    scene.background->aspectFill(canvasSize);
    auto paint = [](RenderQuad& q, float4 c) {
        for (auto& v : q.vertices) {
            v.color = c;
        }
        std::memcpy(q.vertexBuffer->contents(), q.vertices.data(), sizeof(q.vertices));
    };
    scene.lower = std::make_shared<RenderQuad>(&context, float2{20, 14});
    scene.lower->setTransform(float3x3Translation(3, 2));
    // As premultiplied, {0.1, 0.5, 0.2, 0.6} is read as colour already scaled by alpha 0.6. The
    // lower quad spans x 3–23 and y 2–16, the upper x 12–30 and y 6–22, so the two overlap.
    scene.lower->setPremultipliedAlpha(true);
    paint(*scene.lower, {0.1f, 0.5f, 0.2f, 0.6f});
    scene.upper = std::make_shared<RenderQuad>(&context, float2{18, 16});
    scene.upper->setTransform(float3x3Translation(12, 6));
    scene.upper->setAlpha(0.7f);
    scene.upper->setBlendingMode(upperMode);
    paint(*scene.upper, {0.9f, 0.3f, 0.6f, 1});
    return scene;
}

} // namespace

// Canvases of `GetParam()` samples per pixel.
class QVMetalCanvasSamplesTest : public QVMetalCanvasCanvasTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        QVMetalCanvasCanvasTest::SetUp();
        // Set after the base SetUp and before the test makes any canvas, so every canvas in the
        // test uses this sample count.
        context->options->sampleCount = GetParam();
    }
};

// Each test runs once single-sampled and once with four samples per pixel.
INSTANTIATE_TEST_SUITE_P(SampleCounts, QVMetalCanvasSamplesTest, ::testing::Values(1, 4));

// With every layer in the normal mode a single-sampled canvas keeps its background as a copy put down before
// the layers; the picture stays the one of the background drawn behind them (a fresh canvas's first frame),
// also after the background's texture is painted and after the drawable resizes. Another mode keeps drawing
// behind, and so does a multisampled canvas, whose samples a copy of single pixels cannot stand for.
TEST_P(QVMetalCanvasSamplesTest, KeptBackgroundShowsWhatTheBackgroundBehindShows) {
    // Only the single-sampled run is expected to draw the kept copy.
    const bool keeps = GetParam() == 1;
    std::vector<Bgra> checks;
    // Picks one of three colours by index: i = 0 gives (0 + 0) % 3 = 0, the first colour; i = 1
    // gives 1 % 3 = 1, the second. The i / 4 term shifts the pattern by one on each row.
    for (int i = 0; i < 16; ++i) {
        checks.push_back((i + i / 4) % 3 == 0
                             ? Bgra{240, 240, 240, 255}
                             : ((i % 3) == 1 ? Bgra{200, 120, 40, 255} : Bgra{90, 90, 90, 255}));
    }
    auto backdrop = enginetest::makeTexture(*context, 4, 4, checks);
    const auto frameSize = [&](float width, float height) {
        host->setFrame({0, 0, width, height});
        container->setFrame({0, 0, width, height});
        container->layoutIfNeeded();
    };
    // Keeps the scene's nodes alive alongside their canvas.
    struct Canvas {
        std::shared_ptr<KRCanvas> canvas;
        BackdropScene scene;
    };
    float2 canvasSize{32, 24};
    // makeScene reads canvasSize by reference, so each reference is built at whatever size was set
    // last.
    auto makeScene = [&](KRBlendingMode mode) {
        auto canvas = makeCanvas();
        auto scene = backdropScene(*context, backdrop, mode, canvasSize);
        canvas->addBackgroundNode(scene.background);
        canvas->addNode(scene.lower);
        canvas->addNode(scene.upper);
        return Canvas{canvas, scene};
    };
    auto draw = [&](KRCanvas& canvas) {
        canvas.metalView->draw();
        enginetest::finishQueue(*context);
        return enginetest::readPixels(*canvas.lastFramebuffer);
    };
    // The picture of a new canvas with the same scene: its first frame always draws the background behind.
    auto reference = [&](KRBlendingMode mode) {
        auto fresh = makeScene(mode);
        auto pixels = draw(*fresh.canvas);
        EXPECT_FALSE(fresh.canvas->drewKeptBackground());
        return pixels;
    };
    // Allows two levels per channel and stops after five failing channels, so a wrong frame
    // reports only its first mismatches.
    auto expectNear = [](const std::vector<Bgra>& got, const std::vector<Bgra>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        int mismatches = 0;
        for (size_t i = 0; i < got.size() && mismatches < 5; ++i) {
            for (int c = 0; c < 4; ++c) {
                if (std::abs(got[i][c] - expected[i][c]) > 2) {
                    ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << int(got[i][c])
                                  << " expected " << int(expected[i][c]);
                    ++mismatches;
                }
            }
        }
    };

    frameSize(32, 24);
    auto live = makeScene(KRBlendingMode::normal);
    const auto expected = reference(KRBlendingMode::normal);
    // Frame 0 draws the background behind the layers; from frame 1 on, the single-sampled canvas
    // draws its kept copy, and the picture must match the fresh canvas either way.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        expectNear(draw(*live.canvas), expected);
        EXPECT_EQ(live.canvas->drewKeptBackground(), keeps && frame > 0);
    }
    if (keeps) {
        enginetest::saveSnapshot("canvas_kept_background", *live.canvas->lastFramebuffer);
    }

    // Painted in place: the kept copy is drawn again.
    std::vector<Bgra> painted(16, Bgra{30, 160, 220, 255});
    // Rewrites the top two rows of the shared texture, a 4 × 2 region at 16 bytes per row (four
    // 4-byte pixels); the live canvas must show the change just as a fresh one does.
    backdrop->replace(quorbel::gpu::Region::make2D(0, 0, 4, 2), 0, painted.data(), 16);
    const auto repainted = reference(KRBlendingMode::normal);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        expectNear(draw(*live.canvas), repainted);
    }
    // Checked after the second frame: the kept copy is in use again.
    EXPECT_EQ(live.canvas->drewKeptBackground(), keeps);

    // A larger drawable.
    canvasSize = {40, 30};
    frameSize(40, 30);
    // The metal view takes the new size, and the live background is refilled to it.
    live.canvas->metalView->setFrame({0, 0, 40, 30});
    live.scene.background->aspectFill(canvasSize);
    // Built after canvasSize became 40 × 30, so the fresh scene fills the larger canvas too.
    const auto larger = reference(KRBlendingMode::normal);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        expectNear(draw(*live.canvas), larger);
    }
    EXPECT_EQ(live.canvas->drewKeptBackground(), keeps);

    // A multiplied layer combines with the layers only, never with the background.
    live.scene.upper->setBlendingMode(KRBlendingMode::multiply);
    // Once the upper layer is switched to multiply, no frame draws the kept copy.
    const auto multiplied = reference(KRBlendingMode::multiply);
    for (int frame = 0; frame < 2; ++frame) {
        expectNear(draw(*live.canvas), multiplied);
        EXPECT_FALSE(live.canvas->drewKeptBackground());
    }
    // Pixel (16, 10) lies under both quads (lower 3–23 by 2–16, upper 12–30 by 6–22), so the mode
    // change must show there.
    EXPECT_NE(multiplied[10 * 40 + 16], larger[10 * 40 + 16]);
}
