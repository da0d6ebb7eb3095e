#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MouseFingers.h"
#include "platform/ui/WheelEvent.h"

struct SDL_Window;
struct SDL_MouseWheelEvent;
union SDL_Event;

namespace quorbel::gpu {
class Device;
class PresentationSurface;
class SwapchainSurface;
} // namespace quorbel::gpu

namespace quorbel::ui {

class Window;

// The desktop side of a window: an SDL2 window with a Vulkan swapchain, its events turned into touches and
// life-cycle calls. Mouse: the left button is one finger; the right button drags two fingers apart or
// together (pinch); shift with the left button turns two fingers about the press point (rotation), except
// over editable text, where it is one finger with Shift held (a click that extends the selection). The
// wheel and a touchpad's two-finger scroll are wheel events, never touches.
//
// SDL gives every wheel event in notches and does not say what sent it: on X11 it reads only the server's
// wheel buttons, one notch each (a touchpad's scroll reaches it as such clicks too); on Wayland a wheel's
// clicks arrive as notches and a touchpad's travel in tenths of a surface unit, Weston's ten units a click.
// So a value is taken as that many notches whatever its fraction: the content moves in proportion to it.
class SDLHost : public foundation::EventPump {
public:
    // How far a list moves for a notch of the wheel.
    static constexpr double kPointsPerNotch = WheelEvent::kPointsPerNotch;
    // Why no window can be shown: no display is named (DISPLAY, WAYLAND_DISPLAY), none of the named ones
    // listens, or the X display takes connections and has not answered a new one within 5 s (the longest
    // this waits). None when one is there.
    static std::optional<std::string> displayUnreachable();
    // The same check, telling an X display that takes connections and does not answer (`silent`) from one
    // that is not there.
    struct DisplayCheck {
        std::optional<std::string> unreachable;
        bool silent = false;
    };
    static DisplayCheck checkDisplay();
    // True when an X11 or Wayland display is reachable.
    static bool displayAvailable() { return !displayUnreachable(); }

    struct OpenFailure {
        std::string reason;
        // No display could be reached: neither another try nor a message window can be shown on it.
        bool displayUnreachable = false;
    };
    // Runs, on a thread of its own, when what the window's opening waits on without a limit stops answering:
    // the display that answered the check (SDL's own connection to it), or the session bus D-Bus connects to
    // for SDL (the thread opening the window has waited on it as long as the check waits, never running);
    // `why` names it ("the display :0 does not answer"). It must not return. Without one the reason is
    // printed as "quorbel: the window cannot be opened: <why>" and the process ends with status 1.
    static inline std::function<void(const std::string& why)> onOpenStalled;
    // Nil when SDL cannot open a window or Vulkan cannot present to it; `failure` then says why.
    static std::unique_ptr<SDLHost> open(Window& window, const std::string& title, Size points, double scale,
                                         OpenFailure& failure);
    ~SDLHost() override;

    std::shared_ptr<gpu::PresentationSurface> surface() const;
    void pumpEvents() override;
    void waitForEvents(std::optional<foundation::Duration> timeout) override;
    void wakeUp() override;
    void setScreenSaverEnabled(bool enabled);
    SDL_Window* sdlWindow() const { return sdlWindow_; }
    // Window units (the unit of mouse positions) per point.
    double pixelsPerPoint() const { return pixelsPerPoint_; }

    // Runs when the display goes away under the window (the X connection breaks, the window is destroyed
    // by another client), on whatever call noticed it; it must not return. Without one the process ends
    // with status 1.
    static inline std::function<void()> onDisplayLost;
    // Asked before each open when set: a reason makes that open fail with it, before anything is made.
    static inline std::function<std::optional<std::string>()> openFailureForTesting;

private:
    explicit SDLHost(Window& window) : window_(window) {}
    void handle(const SDL_Event& event);
    void sizeChanged();
    void watchDisplay();
    Point toPoints(double x, double y) const;
    WheelEvent wheelEvent(const SDL_MouseWheelEvent& wheel, bool shift) const;

    Window& window_;
    SDL_Window* sdlWindow_ = nullptr;
    std::shared_ptr<gpu::SwapchainSurface> surface_;
    double pixelsPerPoint_ = 1;
    MouseFingers mouse_;
    std::uint32_t wakeEvent_ = 0;
};

} // namespace quorbel::ui
