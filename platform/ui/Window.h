#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

class ViewController;
class Compositor;
class SDLHost;
class ModalQueue;

struct WindowOptions {
    // Offscreen: no window on the desktop, frames rendered into a texture (tests, CI, --headless).
    bool headless = false;
    // Points; the screen's bounds when unset.
    std::optional<Size> size;
    // Pixels per point; the screen's scale when unset.
    std::optional<double> scale;
    std::string title = "Quorbel";
};

// The one window of the app: the root of the view tree, a real SDL2 window or an offscreen target. It lays
// out and composites the tree when something changed, turns mouse and touch input into touches, and runs
// modal presentations one at a time.
class Window : public View {
public:
    // Headless when asked. A desktop window that cannot be opened is tried once more after a short pause,
    // unless no display could be reached; when that fails too the window is offscreen and openFailure()
    // says why.
    static std::shared_ptr<Window> make(const WindowOptions& options = {});
    static constexpr std::chrono::milliseconds kReopenPause{500};
    explicit Window(Rect frame, double scale, bool headless);
    ~Window() override;

    bool isHeadless() const { return headless_; }
    // Why the desktop window asked for could not be opened; empty when it opened or was not asked for.
    const std::string& openFailure() const { return openFailure_; }
    // The window could not be opened because no display could be reached.
    bool displayUnreachable() const { return displayUnreachable_; }
    double scale() const { return scale_; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return visible_; }

    // Touch input, in window coordinates. Tests synthesise touches through this.
    void sendTouches(const std::vector<TouchInput>& changes);
    TouchDispatcher& touchDispatcher() { return *dispatcher_; }
    // The wheel, its location in window coordinates: offered to the deepest view there (as a touch would
    // find it, presented screens on top), then up through its superviews with the location in each one's
    // bounds, until one takes it. True when one did. It is never a touch: nothing is tapped or drawn.
    bool sendWheel(const WheelEvent& event);
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents() {
        if (ignoringInteraction_ > 0)
            --ignoringInteraction_;
    }

    // Lays out, composites and presents a frame now.
    void renderFrame();
    bool needsRedraw() const { return needsRedraw_; }
    void setNeedsRedraw() { needsRedraw_ = true; }
    std::uint64_t framesRendered() const { return framesRendered_; }
    // Blocks until the GPU has finished the last frame.
    void waitUntilFrameCompleted();
    // The last composited frame read back (renders one first if none exists or something changed).
    std::shared_ptr<const graphics::Image> snapshot();
    // The frame the window last presented, read back as it is: nothing is drawn first. Nil before the first.
    std::shared_ptr<const graphics::Image> presentedFrame();
    // Runs after each frame is committed; tests make frames slow with it.
    std::function<void()> afterFrameForTesting;
    Compositor* compositor();

    // The desktop window behind this one; nil headless.
    SDLHost* desktopHost() const { return sdl_.get(); }
    // Polls SDL events (no-op headless); the run loop's pump calls this.
    void pumpEvents();
    // The user asked to close the window (SDL_QUIT); the application decides what happens.
    std::function<void()> onCloseRequest;
    std::function<void()> onMinimize;
    std::function<void()> onRestore;
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;
    // A file was dropped on the window (its path); screens that accept files set this while shown.
    std::function<void(const std::string& path)> onDropFile;

    ModalQueue& modalQueue() { return *modalQueue_; }
    void viewDidLeave(View*) {}

private:
    friend class SDLHost;
    void startDisplayLink();

    bool headless_;
    std::string openFailure_;
    bool displayUnreachable_ = false;
    double scale_;
    bool visible_ = false;
    bool needsRedraw_ = true;
    int ignoringInteraction_ = 0;
    std::uint64_t framesRendered_ = 0;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<TouchDispatcher> dispatcher_;
    std::unique_ptr<Compositor> compositor_;
    std::unique_ptr<SDLHost> sdl_;
    std::unique_ptr<ModalQueue> modalQueue_;
    // Frame pacing and the last frame (kept out of the header to spare its includes).
    std::shared_ptr<void> displayLink_;
};

} // namespace quorbel::ui
