#include "App/MessageWindowMain.h"
#include "App/MessageWindowProtocol.h"
#include "App/MessageWindowSighting.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_messagebox.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace MessageWindowProcess {

namespace {

using namespace MessageWindowProtocol;

constexpr auto kLookEvery = std::chrono::milliseconds(50);

// Its own group: it leads one from before it ran afresh.
volatile sig_atomic_t gOwnGroup = 0;
// What it says when its connection to the X display breaks.
std::string gConnectionLost;
// Held while the window is looked for. SDL shows its X11 window from a process it forks: a fork taken while
// the looking thread is inside Xlib or the allocator would leave that process with their locks held for
// good, and its window never shows.
std::mutex gLooking;

// The window's handler, also at its start's death: the whole group goes, SDL's own helper with it, once
// the start is told which signal ended it. In SDL's process, which inherits it, the signal does what it does
// by default; the window's process sees that end and goes with the group.
void endWindowGroup(int signal) {
    if (const pid_t group = gOwnGroup; group > 0 && group != ::getpid()) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const auto endedBy = static_cast<char>(kEndedBy + signal);
    (void)!::write(kProgressDescriptor, &endedBy, 1);
    if (const pid_t group = gOwnGroup; group > 0)
        ::kill(-group, SIGKILL);
    ::_exit(1);
}

// The handler for when a process of its own stops or ends by a signal. The window is then gone (or frozen)
// by another's hand or a crash, and SDL must not go on to another way of showing it: the window's process
// ends at once and says which.
void ownProcessEnded(int, siginfo_t* info, void*) {
    if (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED)
        ::_exit(kOwnProcessSignalled + info->si_status);
    if (info->si_code == CLD_STOPPED)
        ::_exit(kOwnProcessStopped + info->si_status);
}

void watchOwnProcesses() {
    struct sigaction action {};
    action.sa_sigaction = &ownProcessEnded;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
}

void tellStart(char step) {
    (void)!::write(kProgressDescriptor, &step, 1);
}

// Says why the window could not be shown and ends the window's process, so that the start tries again.
[[noreturn]] void notShown(const std::string& reason) {
    const std::string line = reason + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(kNotShownStatus);
}

// Xlib's handler when a connection breaks; it must not return. SDL's process for the window has it too.
int onConnectionLost(Display*) {
    notShown(gConnectionLost);
}

// A window that goes while the sighting looks at it is no failure.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// A server that turned this process's connection away may take SDL's and then never answer it, and a window
// shown there could not be seen from here: SDL is not to ask the X display `display`. Only zenity's window
// on a Wayland display named too is left; without one the window cannot be shown.
void avoidX11(const std::string& display) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland)
        notShown("cannot connect to the display " + display);
    ::unsetenv("DISPLAY");
}

// SDL's message box, loaded only once the display has answered: SDL brings in some fifty libraries (sound,
// Wayland, D-Bus), whose loading would otherwise stand between the start and the display's first answer.
struct Sdl {
    decltype(&SDL_ShowSimpleMessageBox) showSimpleMessageBox;
    decltype(&SDL_GetError) getError;
};

// Says why and ends the window's process, so that the start says it at once, when SDL cannot be loaded.
Sdl loadSdl() {
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    const auto show = library ? reinterpret_cast<decltype(&SDL_ShowSimpleMessageBox)>(
                                    ::dlsym(library, "SDL_ShowSimpleMessageBox"))
                              : nullptr;
    const auto error =
        library ? reinterpret_cast<decltype(&SDL_GetError)>(::dlsym(library, "SDL_GetError")) : nullptr;
    if (!show || !error) {
        const char* why = ::dlerror();
        const std::string line =
            std::string("SDL could not be loaded: ") + (why ? why : "unknown error") + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(kNotRunStatus);
    }
    return {show, error};
}

// Tells the start once the sighting sees the window, looking until `stop`.
void reportShown(const MessageWindowSighting& sighting, const std::atomic<bool>& stop) {
    while (!stop) {
        {
            const std::lock_guard looking(gLooking);
            if (sighting.seen()) {
                tellStart(kShown);
                return;
            }
        }
        std::this_thread::sleep_for(kLookEvery);
    }
}

// Run by a start's fork as it was asked: a group of its own, the progress descriptor a pipe to the start.
bool startedByAStart() {
    struct stat progress {};
    return ::getpgrp() == ::getpid() && ::fstat(kProgressDescriptor, &progress) == 0 &&
           S_ISFIFO(progress.st_mode);
}

[[noreturn]] void runWindow(Uint32 flags, const char* text) {
    gOwnGroup = ::getpid();
    // Programs it runs (zenity) do not tell the start anything.
    ::fcntl(kProgressDescriptor, F_SETFD, FD_CLOEXEC);
    watchOwnProcesses();
    // Blocked since the start forked, so that none ended this process before it could tell the start. Those
    // it finds ignored, the start was started ignoring: they stay so here, and in SDL's process and zenity.
    handleEndingSignals(&endWindowGroup, ignoredEndingSignals());
    const sigset_t ending = endingSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    ::pthread_atfork([] { gLooking.lock(); }, [] { gLooking.unlock(); }, [] { gLooking.unlock(); });

    // An X server resets when its last client leaves, and a window opening then fails. A connection of the
    // window's own, held while SDL's process opens the window, keeps the server from resetting meanwhile;
    // through it the window is seen on screen.
    const char* x11 = std::getenv("DISPLAY");
    const std::string display = x11 && *x11 ? x11 : "";
    std::unique_ptr<Display, int (*)(Display*)> held(nullptr, &::XCloseDisplay);
    tellStart(kAsking);
    if (!display.empty()) {
        gConnectionLost = "the connection to the display " + display + " was lost";
        ::XSetIOErrorHandler(&onConnectionLost);
        ::XSetErrorHandler(&ignoreError);
        held.reset(::XOpenDisplay(display.c_str()));
        if (held)
            ::XSync(held.get(), False);
        else
            avoidX11(display);
    }
    tellStart(kConnected);
    const Sdl sdl = loadSdl();
    // What is there already is taken before SDL is asked, so that its window is new however soon it shows.
    std::optional<MessageWindowSighting> sighting;
    if (held)
        sighting.emplace(held.get(), "Quorbel");
    std::atomic<bool> stopLooking{false};
    std::thread looking;
    if (sighting)
        looking = std::thread(&reportShown, std::cref(*sighting), std::cref(stopLooking));
    else
        tellStart(kShown); // zenity's window, on a display this process cannot look at
    const bool closed = sdl.showSimpleMessageBox(flags, "Quorbel", text, nullptr) == 0;
    stopLooking = true;
    if (looking.joinable())
        looking.join();
    if (closed)
        ::_exit(0);
    // SDL's X11 window fails in a process of SDL's own, whose reason is lost with it; what SDL says then is
    // its zenity fallback's. The display says more.
    if (!display.empty()) {
        if (!held)
            notShown("cannot connect to the display " + display);
        ::XSync(held.get(), False); // a connection broken meanwhile says so through onConnectionLost
    }
    const char* error = sdl.getError();
    notShown(error && *error ? error : "SDL gave no reason");
}

} // namespace

int runWindowProgram(int argc, char** argv) {
    const bool error = argc == 3 && std::strcmp(argv[1], kErrorKind) == 0;
    const bool information = argc == 3 && std::strcmp(argv[1], kInformationKind) == 0;
    if (!(error || information) || !startedByAStart()) {
        std::fprintf(stderr, "%s: for Quorbel's own use\n", kProgramName);
        return 2;
    }
    runWindow(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, argv[2]);
}

} // namespace MessageWindowProcess
