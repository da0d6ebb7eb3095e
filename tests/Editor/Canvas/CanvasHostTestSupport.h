/*
 * Builds the fixture for the canvas host tests on top of the GPU test. SetUp points image assets
 * at the source tree and sizes the main screen and a headless window alike. It then makes a
 * TestHost and gives it the fixture's canvas size, the hand-driven `now` clock and its own
 * notification center, whose catch-all observer appends to `posted`. The host is installed as
 * root, and only then is its canvas paused and the window laid out. TearDown detaches the host
 * before releasing it and drains the main run loop before the GPU fixture ends.
 */
#pragma once

// A canvas host in a headless 200 x 400 point window at screen scale 2, on a fake monotonic clock, with its
// canvas paused so frames run only when a test draws one. Every notification it posts is recorded.

#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "GpuTestSupport.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DeviceIdiom.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

#include <any>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace canvastest {

// The app's images ("checkered background") from the source tree.
inline void useSourceResources() {
    // Set before the host is made in SetUp, so the host's images come from App/resources in the
    // source tree.
    quorbel::ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) /
                                                              "App" / "resources");
}

class TestHost : public CanvasViewController {
public:
    // Returned as a shared_ptr because the window takes its root view controller that way.
    static std::shared_ptr<TestHost> make() { return std::shared_ptr<TestHost>(new TestHost()); }
    int errorHaptics = 0;
    int framesCompleted = 0;
    // Counts each rendered frame, then calls the base so the controller's own per-frame work still
    // runs.
    void canvasDidRender(KRCanvas& canvas) override {
        ++framesCompleted;
        CanvasViewController::canvasDidRender(canvas);
    }

protected:
    // Counts instead of playing, so tests can assert how many refusals produced a haptic.
    void playErrorHaptic() override { ++errorHaptics; }
};

// One recorded notification; the object stays an std::any so each test any_casts it to the type it
// expects, such as a UUID or an AffineTransform.
struct Posted {
    std::string name;
    std::any object;
};

inline std::shared_ptr<const quorbel::graphics::Image> solidImage(int width, int height,
                                                                  std::array<std::uint8_t, 4> rgba) {
    return quorbel::graphics::Image::filled(width, height, {rgba[0], rgba[1], rgba[2], rgba[3]});
}

class HostTest : public enginetest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        useSourceResources();
        // Screen and window share size and scale 2, so 200 x 400 points are 400 x 800 drawable
        // pixels.
        quorbel::ui::Screen::main().configure({200, 400}, 2);
        window =
            quorbel::ui::Window::make({.headless = true, .size = quorbel::ui::Size{200, 400}, .scale = 2.0});
        host = TestHost::make();
        // canvasSize is virtual, so a subclass can change the canvas before the host is laid out.
        host->canvasSize = canvasSize();
        // The host reads time only through this lambda, which returns the fixture's `now`; tests
        // move it by hand.
        host->uptimeNanoseconds = [this] { return now; };
        host->notificationCenter = std::make_shared<quorbel::foundation::NotificationCenter>();
        // Registered with an empty name; each notification this observer receives is appended to
        // `posted` in arrival order.
        host->notificationCenter->addObserver("", [this](const quorbel::foundation::Notification& n) {
            posted.push_back({n.name, n.object});
        });
        window->setRootViewController(host);
        // Paused after the host is installed as root, so from here on frames run only through
        // drawFrame.
        host->canvas->setIsPaused(true);
        // Lays out the host's views before any test sends a touch or reads a frame.
        window->layoutIfNeeded();
    }
    void TearDown() override {
        // Undoes any idiom a test forced (such as pad), so it cannot leak into the next test.
        quorbel::ui::DeviceIdiom::setCurrentForTesting(std::nullopt);
        window->setRootViewController(nullptr);
        host.reset();
        window.reset();
        // Lets main-queue work queued during the test run before the GPU fixture tears down.
        quorbel::foundation::RunLoop::main().runUntilIdle();
        GpuTest::TearDown();
    }
    virtual quorbel::ui::Size canvasSize() const { return {100, 200}; }

    std::shared_ptr<RenderDisplaceImage> addLayer(const quorbel::foundation::UUID& id, int width, int height,
                                                  std::array<std::uint8_t, 4> rgba = {200, 100, 50, 255}) {
        // No transform is passed (nullopt); the host's node for `id` is returned so tests can read
        // its transform.
        host->addLayer(solidImage(width, height, rgba), std::nullopt, id, true, false);
        return host->layerNode(id);
    }
    // Copies in posting order, so index i is the i-th post of that name.
    std::vector<Posted> postedNamed(const std::string& name) const {
        std::vector<Posted> found;
        for (const auto& p : posted) {
            if (p.name == name) {
                found.push_back(p);
            }
        }
        return found;
    }
    // Draws one frame of the host's canvas (the GPU finishes it later).
    void drawFrame() {
        ++framesDrawn;
        host->canvas->drawFrame();
    }
    // Draws frames until `done` holds, letting the main queue run between them.
    bool drawUntil(const std::function<bool()>& done, int maxFrames = 200) {
        // `done` is checked before each frame, and at most maxFrames frames are drawn; runUntil
        // gives queued main-queue work up to half a second to make `done` true.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            drawFrame();
            quorbel::foundation::RunLoop::main().runUntil(done, 0.5);
        }
        return done();
    }

    int framesDrawn = 0;
    // Starts at one second in nanoseconds rather than zero.
    std::uint64_t now = 1'000'000'000;
    std::shared_ptr<quorbel::ui::Window> window;
    std::shared_ptr<TestHost> host;
    std::vector<Posted> posted;
};

} // namespace canvastest
