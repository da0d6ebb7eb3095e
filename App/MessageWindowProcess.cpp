#include "App/MessageWindowProcess.h"

#include <SDL2/SDL.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MessageWindowProcess {

namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// In the start: the window's process group while the start waits for it.
volatile sig_atomic_t gWindowGroup = 0;
// In the window's process: its own group, once it leads one.
volatile sig_atomic_t gOwnGroup = 0;

// The start's handler: the window goes, then the start ends by the signal as its default action ends it.
void endWindowAndStart(int signal) {
    if (const pid_t group = gWindowGroup; group > 0)
        ::kill(-group, SIGKILL);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

// The window's handler, also at its parent's death: the whole group goes, SDL's own helper with it.
void endWindowGroup(int) {
    if (const pid_t group = gOwnGroup; group > 0)
        ::kill(-group, SIGKILL);
    ::_exit(1);
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        sigaddset(&set, signal);
    return set;
}

void handleEndingSignals(void (*handler)(int),
                         std::array<struct sigaction, kEndingSignals.size()>* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &action, previous ? &(*previous)[i] : nullptr);
}

// What the start had open (its instance lock, the temporary folder's lock, the store) must not be kept
// by the window.
void closeInheritedDescriptors() {
    if (::close_range(3, ~0U, 0) == 0)
        return;
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long descriptor = 3; descriptor < last; ++descriptor)
        ::close(static_cast<int>(descriptor));
}

// The child's part; the ending signals are blocked on entry and `mask` is what the start had.
[[noreturn]] void runWindow(pid_t start, const sigset_t& mask, Kind kind, const std::string& text) {
    handleEndingSignals(&endWindowGroup, nullptr);
    if (::setpgid(0, 0) != 0)
        ::_exit(1);
    gOwnGroup = ::getpid();
    // Asked before the start could have ended unseen: a start gone already is found by the check after.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != start)
        ::_exit(1);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    closeInheritedDescriptors();
    const Uint32 flags = kind == Kind::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, "Quorbel", text.c_str(), nullptr) != 0) {
        const std::string line =
            std::string("quorbel: the message window could not be shown: ") + SDL_GetError() + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

bool show(Kind kind, const std::string& text) {
    // Blocked until the window's group is known here, so that a signal never finds a window it cannot end.
    const sigset_t ending = endingSignals();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &ending, &mask);
    std::array<struct sigaction, kEndingSignals.size()> previous{};
    handleEndingSignals(&endWindowAndStart, &previous);
    std::fflush(nullptr);
    const pid_t start = ::getpid();
    const pid_t window = ::fork();
    const int forkError = errno;
    if (window == 0)
        runWindow(start, mask, kind, text);
    if (window > 0) {
        ::setpgid(window, window); // also here: the child may not have made its group yet
        gWindowGroup = window;
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);

    bool shown = false;
    if (window < 0) {
        std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n",
                     std::strerror(forkError));
    } else {
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(window, &status, 0)) < 0 && errno == EINTR) {
        }
        shown = ended == window && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    gWindowGroup = 0;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    return shown;
}

} // namespace MessageWindowProcess
