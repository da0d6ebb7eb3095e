#include "platform/ui/SDLHost.h"
#include "platform/ui/WindowResizing.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/SwapchainSurface.h"
#include "platform/ui/DisplayNames.h"
#include "platform/ui/DisplayProbe.h"
#include "platform/ui/OpeningWaitNames.h"
#include "platform/ui/StalledThreadGuard.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/EditableTextControl.h"
#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {

namespace {

constexpr long kTouchScreenBase = 100;
// How long an X server may take to answer a new connection; a loaded one answers in milliseconds.
constexpr auto kAnswerDeadline = std::chrono::seconds(5);

// The X window the host shows, for telling errors about it from others.
::Window gShownXWindow = 0;
XErrorHandler gPreviousXErrorHandler = nullptr;

[[noreturn]] void displayWentAway() {
    // Once only: the save that runs now may itself meet the broken connection.
    static bool reported = false;
    if (!reported && SDLHost::onDisplayLost) {
        reported = true;
        SDLHost::onDisplayLost();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

// Xlib ends the process when this returns; the handler does not.
int onXConnectionLost(Display*) {
    std::fprintf(stderr, "quorbel: the connection to the display was lost\n");
    displayWentAway();
}

int onXError(Display* display, XErrorEvent* error) {
    // The window destroyed by another client: every later request about it fails this way.
    if (gShownXWindow != 0 && error->resourceid == gShownXWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        std::fprintf(stderr, "quorbel: the window was destroyed from outside\n");
        displayWentAway();
    }
    return gPreviousXErrorHandler ? gPreviousXErrorHandler(display, error) : 0;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The displays the environment names, as a person would name them: "the display :0", "the Wayland
// display wayland-0", or both.
std::string namedDisplays() {
    const auto x = environmentValue("DISPLAY"), wayland = environmentValue("WAYLAND_DISPLAY");
    std::string names = x.empty() ? "" : "the display " + x;
    if (!wayland.empty())
        names += (names.empty() ? "" : " or ") + std::string("the Wayland display ") + wayland;
    return names;
}

// Something listens on the local socket `path`. Never waits: a compositor too busy to take the connection now
// (its backlog full) is there all the same.
bool socketListens(const std::string& path) {
    const int descriptor = connectLocalSocket(path, false);
    if (descriptor < 0)
        return errno == EAGAIN || errno == EINPROGRESS;
    ::close(descriptor);
    return true;
}

// A compositor listens on the socket `name` names.
bool waylandDisplayAnswers(const std::string& name) {
    const auto path = waylandSocketPath(name);
    return path && socketListens(*path);
}

// Whether a window can be asked for; while it lives, `probe` holds the X connection the check made.
struct Reach {
    std::optional<std::string> unreachable;
    std::optional<DisplayProbe> probe;
    bool silent = false; // the X display takes connections and did not answer
};

// SDL asks an X display first, with no limit on its wait: one that does not answer within the deadline is
// not asked at all, even when a Wayland display is named too.
Reach reachDisplay() {
    const auto x = environmentValue("DISPLAY"), wayland = environmentValue("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty())
        return {"no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", std::nullopt};
    if (!x.empty()) {
        auto probe = DisplayProbe::x11(x, kAnswerDeadline);
        if (probe.outcome() == DisplayProbe::Outcome::silent)
            return {"the display " + x + " does not answer", std::nullopt, true};
        if (probe.outcome() == DisplayProbe::Outcome::answered)
            return {std::nullopt, std::move(probe)};
    }
    if (!wayland.empty() && waylandDisplayAnswers(wayland))
        return {};
    return {"cannot connect to " + namedDisplays(), std::nullopt};
}

// While it lives, a write of this thread to a connection its peer has closed fails (EPIPE) instead of ending
// the process by SIGPIPE: a display that lets SDL's connection in and closes it at once turns the window
// away, which is said and tried again, yet Xlib may be writing the connection's set-up just as it closes. A
// SIGPIPE held back meanwhile is taken as this goes.
class BrokenPipesFail {
public:
    BrokenPipesFail() {
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        wasPending_ = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
    }
    ~BrokenPipesFail() {
        const timespec now{};
        while (!wasPending_ && ::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipesFail(const BrokenPipesFail&) = delete;
    BrokenPipesFail& operator=(const BrokenPipesFail&) = delete;

private:
    static sigset_t onlyPipe() {
        sigset_t set;
        ::sigemptyset(&set);
        ::sigaddset(&set, SIGPIPE);
        return set;
    }

    const sigset_t pipe_ = onlyPipe();
    sigset_t previous_{};
    bool wasPending_ = false;
};

// Editable text is under `at`: Shift with the left button there is a click with Shift held.
bool editsTextAt(Window& window, Point at) {
    window.layoutIfNeeded();
    for (auto view = window.hitTest(at, nullptr); view; view = view->superview())
        if (dynamic_cast<const EditableTextControl*>(view.get()))
            return true;
    return false;
}

} // namespace

SDLHost::DisplayCheck SDLHost::checkDisplay() {
    auto reach = reachDisplay();
    return {std::move(reach.unreachable), reach.silent};
}

std::optional<std::string> SDLHost::displayUnreachable() {
    return reachDisplay().unreachable;
}

std::unique_ptr<SDLHost> SDLHost::open(Window& window, const std::string& title, Size points, double scale,
                                       OpenFailure& failure) {
    const auto fail = [&failure](std::string why, bool unreachable = false) -> std::unique_ptr<SDLHost> {
        failure = {std::move(why), unreachable};
        return nullptr;
    };
    if (openFailureForTesting)
        if (auto refused = openFailureForTesting())
            return fail(*refused);
    const BrokenPipesFail writesMayFail;
    // SDL would fall back to a driver that draws nowhere and blame what that driver lacks. The check's
    // connection is held until SDL's own is made.
    const Reach display = reachDisplay();
    if (display.unreachable)
        return fail(*display.unreachable, true);
    // A termination signal before the window is up ends the start (the application takes the signals
    // once it runs); SDL would turn it into a close request for a window not yet shown.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A server that answered the check may take SDL's connection and never answer it, and a session bus may
    // take D-Bus's connection for SDL and never answer it: both waits have no limit, so the start ends from
    // another thread once this one has waited on either as long as the check would. The display is named
    // only for a wait on its own connection.
    std::optional<StalledThreadGuard> stall(
        std::in_place, kAnswerDeadline, openingWaitNames(), [](const std::string& awaited) {
            const std::string reason = awaited + " does not answer";
            if (onOpenStalled)
                onOpenStalled(reason);
            std::fprintf(stderr, "quorbel: the window cannot be opened: %s\n", reason.c_str());
            std::fflush(nullptr);
            std::_Exit(1);
        });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("the display cannot be used: ") + SDL_GetError());
    std::unique_ptr<SDLHost> host(new SDLHost(window));
    // The display answered the check, yet SDL's own connection was turned away (a server full or resetting
    // at that moment): another try may find it, and a message window may be shown there.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy")
        return fail("cannot use " + namedDisplays() + ": SDL started only its " + driver + " video driver");
    // Never smaller than the screens are laid out for.
    if (Size opening = clampedToMinimumWindowSize(points); opening != points) {
        points = opening;
        window.setFrame(Rect(window.frame().origin, points));
    }
    // Pixels per point on the desktop: the screen's scale, reduced so the window fits the display.
    double factor = scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        factor = std::min(factor, 0.92 * usable.h / points.height);
        factor = std::min(factor, 0.92 * usable.w / points.width);
    }
    factor = std::max(factor, 0.25);
    host->pixelsPerPoint_ = factor;
    int w = static_cast<int>(std::lround(points.width * factor)),
        h = static_cast<int>(std::lround(points.height * factor));
    host->sdlWindow_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!host->sdlWindow_)
        return fail(std::string("the display refused a window: ") + SDL_GetError());
    stall.reset();
    SDL_SetWindowMinimumSize(host->sdlWindow_,
                             static_cast<int>(std::lround(kMinimumWindowSize.width * factor)),
                             static_cast<int>(std::lround(kMinimumWindowSize.height * factor)));
    unsigned count = 0;
    SDL_Vulkan_GetInstanceExtensions(host->sdlWindow_, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(host->sdlWindow_, &count, names.data());
    gpu::Device::setRequiredInstanceExtensions({names.begin(), names.end()});
    auto device = gpu::Device::systemDefault();
    if (!device)
        return fail("no Vulkan device");
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(host->sdlWindow_, device->vkInstance(), &surface))
        return fail(std::string("Vulkan cannot draw in the window: ") + SDL_GetError());
    int dw = w, dh = h;
    SDL_Vulkan_GetDrawableSize(host->sdlWindow_, &dw, &dh);
    host->surface_ =
        gpu::SwapchainSurface::make(device, surface, static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
    if (!host->surface_)
        return fail("Vulkan cannot present to the window");
    host->wakeEvent_ = SDL_RegisterEvents(1);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    host->watchDisplay();
    return host;
}

void SDLHost::watchDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow_, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    gShownXWindow = info.info.x11.window;
    // Installed after SDL's own, which passes errors on to the one it found.
    XErrorHandler previous = XSetErrorHandler(&onXError);
    if (previous != &onXError)
        gPreviousXErrorHandler = previous;
    XSetIOErrorHandler(&onXConnectionLost);
}

SDLHost::~SDLHost() {
    gShownXWindow = 0;
    surface_.reset();
    if (sdlWindow_)
        SDL_DestroyWindow(sdlWindow_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::shared_ptr<gpu::PresentationSurface> SDLHost::surface() const {
    return surface_;
}

void SDLHost::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
}

void SDLHost::waitForEvents(std::optional<foundation::Duration> timeout) {
    SDL_Event event;
    int ms = timeout ? static_cast<int>(std::max<std::int64_t>(
                           0, std::chrono::duration_cast<std::chrono::milliseconds>(*timeout).count()))
                     : -1;
    int got = ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms);
    if (got)
        handle(event);
}

void SDLHost::wakeUp() {
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SDLHost::setScreenSaverEnabled(bool enabled) {
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

Point SDLHost::toPoints(double x, double y) const {
    // Mouse coordinates are in window units; the window is pixelsPerPoint_ units per point.
    return {x / pixelsPerPoint_, y / pixelsPerPoint_};
}

WheelEvent SDLHost::wheelEvent(const SDL_MouseWheelEvent& wheel, bool shift) const {
    // SDL counts up and right as positive; a flipped wheel (natural scrolling) already came reversed.
    const double sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    double across = wheel.x, along = wheel.y;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // The whole notches SDL has added up so far leave out fractions; the precise values carry them.
    across = wheel.preciseX;
    along = wheel.preciseY;
#endif
    WheelEvent event;
    event.delta = {sign * across * kPointsPerNotch, -sign * along * kPointsPerNotch};
    if (shift && event.delta.x == 0)
        event.delta = {event.delta.y, 0};
#if SDL_VERSION_ATLEAST(2, 26, 0)
    event.location = toPoints(wheel.mouseX, wheel.mouseY);
#else
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    event.location = toPoints(x, y);
#endif
    return event;
}

void SDLHost::sizeChanged() {
    // The window keeps its pixels per point: a bigger window shows more points, not bigger ones, and the
    // mouse keeps mapping to the points that are drawn under it.
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow_, &w, &h);
    // A side whose pixels did not change keeps its points (the opening size was rounded to pixels); so does
    // a side at the minimum's pixels.
    Size points = window_.bounds().size;
    auto pixelsOf = [this](double side) { return static_cast<int>(std::lround(side * pixelsPerPoint_)); };
    auto sideInPoints = [&](int pixels, double current, double minimum) {
        if (pixels == pixelsOf(current))
            return current;
        return pixels == pixelsOf(minimum) ? minimum : pixels / pixelsPerPoint_;
    };
    Size resized{sideInPoints(w, points.width, kMinimumWindowSize.width),
                 sideInPoints(h, points.height, kMinimumWindowSize.height)};
    // A client that ignores the minimum size hint (no window manager, a direct X request) is undone: the
    // window goes back to the minimum, below which the screens are never laid out.
    if (clampedToMinimumWindowSize(resized) != resized)
        SDL_SetWindowSize(sdlWindow_, std::max(w, pixelsOf(kMinimumWindowSize.width)),
                          std::max(h, pixelsOf(kMinimumWindowSize.height)));
    transitionWindowToSize(window_, resized);
    if (surface_) {
        int dw = 0, dh = 0;
        SDL_Vulkan_GetDrawableSize(sdlWindow_, &dw, &dh);
        surface_->resize(static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
    }
    window_.setNeedsRedraw();
}

void SDLHost::handle(const SDL_Event& event) {
    // Typed text and editing keys go to the text field being edited, if any.
    if (TextInput::shared().handleSDLEvent(event))
        return;
    switch (event.type) {
    case SDL_QUIT:
        if (window_.onCloseRequest)
            window_.onCloseRequest();
        break;
    case SDL_DROPFILE:
        if (event.drop.file) {
            const std::string path = event.drop.file;
            SDL_free(event.drop.file);
            if (window_.onDropFile)
                window_.onDropFile(path);
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && window_.onCloseRequest)
            window_.onCloseRequest();
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED && window_.onMinimize)
            window_.onMinimize();
        if (event.window.event == SDL_WINDOWEVENT_RESTORED && window_.onRestore)
            window_.onRestore();
        // Every change of size (the program's, the window manager's, a maximise) ends in this event.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            sizeChanged();
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && window_.onFocusLost)
            window_.onFocusLost();
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && window_.onFocusGained)
            window_.onFocusGained();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            window_.setNeedsRedraw();
        break;
    case SDL_MOUSEBUTTONDOWN: {
        if (event.button.which == SDL_TOUCH_MOUSEID)
            break;
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
            break;
        auto button = event.button.button == SDL_BUTTON_RIGHT ? MouseFingers::Button::right
                                                              : MouseFingers::Button::left;
        const Point at = toPoints(event.button.x, event.button.y);
        const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
        const bool shiftClick = shift && button == MouseFingers::Button::left && editsTextAt(window_, at);
        auto touches = mouse_.press(button, shift && !shiftClick, at);
        for (TouchInput& touch : touches)
            touch.withShift = shiftClick;
        if (!touches.empty())
            window_.sendTouches(touches);
        break;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouse_.isDown())
            break;
        window_.sendTouches(mouse_.drag(toPoints(event.motion.x, event.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || !mouse_.isDown())
            break;
        window_.sendTouches(mouse_.release(toPoints(event.button.x, event.button.y)));
        break;
    case SDL_MOUSEWHEEL:
        // A touch screen's fingers arrive as fingers, not as a wheel.
        if (event.wheel.which != SDL_TOUCH_MOUSEID)
            window_.sendWheel(wheelEvent(event.wheel, (SDL_GetModState() & KMOD_SHIFT) != 0));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        Rect b = window_.bounds();
        Point at{event.tfinger.x * b.size.width, event.tfinger.y * b.size.height};
        TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::began
                           : event.type == SDL_FINGERUP ? TouchPhase::ended
                                                        : TouchPhase::moved;
        window_.sendTouches({{kTouchScreenBase + static_cast<long>(event.tfinger.fingerId), phase, at}});
        break;
    }
    default:
        break;
    }
}

} // namespace quorbel::ui
