#include "App/MessageWindowProcess.h"

#include <SDL2/SDL.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace MessageWindowProcess {

namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};
// The window's process ends with this status when the window could not be shown, after saying why.
constexpr int kNotShownStatus = 3;
// A window that could not be shown is tried again until this long after the first try.
constexpr auto kRetryFor = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(200);

// In the start: the window's process group while its leader is not reaped.
volatile sig_atomic_t gWindowGroup = 0;
// In the window's process: its own group, once it leads one.
volatile sig_atomic_t gOwnGroup = 0;
// In the window's process: what it says when its connection to the X display breaks.
std::string gConnectionLost;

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

// What the start had open (its instance lock, the temporary folder's lock, the store, its terminal) must not
// be kept by the window: its standard error is `output`, the others are /dev/null.
void useOwnFiles(int output) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
    }
    ::dup2(output, STDERR_FILENO);
    if (::close_range(3, ~0U, 0) == 0)
        return;
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long descriptor = 3; descriptor < last; ++descriptor)
        ::close(static_cast<int>(descriptor));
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

// The child's part; the ending signals are blocked on entry and `mask` is what the start had.
[[noreturn]] void runWindow(pid_t start, const sigset_t& mask, int output, Kind kind,
                            const std::string& text) {
    handleEndingSignals(&endWindowGroup, nullptr);
    // A group of its own is in the background of the start's terminal, where reading, writing (with
    // tostop) or the terminal's stop key would stop it and leave the start waiting.
    for (const int stopping : {SIGTTOU, SIGTTIN, SIGTSTP})
        ::signal(stopping, SIG_IGN);
    if (::setpgid(0, 0) != 0)
        ::_exit(1);
    gOwnGroup = ::getpid();
    // Asked before the start could have ended unseen: a start gone already is found by the check after.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != start)
        ::_exit(1);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    useOwnFiles(output);

    // An X server resets when its last client leaves, and a window opening then fails. A connection of the
    // window's own, held while SDL's process opens the window, keeps the server from resetting meanwhile.
    const char* x11 = std::getenv("DISPLAY");
    const std::string display = x11 && *x11 ? x11 : "";
    std::unique_ptr<Display, int (*)(Display*)> held(nullptr, &::XCloseDisplay);
    if (!display.empty()) {
        gConnectionLost = "the connection to the display " + display + " was lost";
        ::XSetIOErrorHandler(&onConnectionLost);
        held.reset(::XOpenDisplay(display.c_str()));
    }
    SDL_ClearError(); // what the start's own SDL last said
    const Uint32 flags = kind == Kind::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, "Quorbel", text.c_str(), nullptr) == 0)
        ::_exit(0);
    // SDL's X11 window fails in a process of SDL's own, whose reason is lost with it; what SDL says then is
    // its zenity fallback's. The display says more.
    if (!display.empty()) {
        if (!held)
            notShown("cannot connect to the display " + display);
        ::XSync(held.get(), False); // a connection broken meanwhile says so through onConnectionLost
    }
    const char* error = SDL_GetError();
    notShown(error && *error ? error : "SDL gave no reason");
}

// Reads what the window's process has written, without waiting; false once every writer has gone.
bool readAvailable(int output, std::string& said) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got > 0)
            said.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return got < 0 && errno == EAGAIN;
    }
}

// Waits until the window's process ends or is stopped (nothing else would end a stopped one), reading what
// it writes meanwhile so that it never waits for room to write. It is left unreaped: its group id stays
// its own.
siginfo_t awaitWindow(pid_t window, int output, std::string& said) {
    pollfd reading{output, POLLIN, 0};
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(window), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            return info; // not a child of this process: cannot happen
        }
        if (info.si_pid == window)
            return info;
        if (::poll(&reading, 1, 100) > 0 && !readAvailable(output, said))
            reading.fd = -1; // nothing more to read; its end is still looked for
    }
}

std::string lastLine(std::string said) {
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    const auto lineStart = said.rfind('\n');
    said = lineStart == std::string::npos ? said : said.substr(lineStart + 1);
    return said.empty() ? "its process gave no reason" : said;
}

// What became of one window.
struct Attempt {
    enum class Outcome {
        closed,   // by a person
        notShown, // `reason` says why
        ended,    // its process was killed or stopped from outside
    };
    Outcome outcome;
    std::string reason;
};

// Shows the window from a new process group and waits for it; the ending signals are handled. `mask` is
// the start's signal mask.
Attempt showOnce(Kind kind, const std::string& text, const sigset_t& mask) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {Attempt::Outcome::notShown, std::strerror(errno)};
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    // Blocked until the window's group is known here, so that a signal never finds a window it cannot end.
    const sigset_t ending = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::fflush(nullptr);
    const pid_t start = ::getpid();
    const pid_t window = ::fork();
    const int forkError = errno;
    if (window == 0)
        runWindow(start, mask, output[1], kind, text);
    ::close(output[1]);
    if (window > 0) {
        ::setpgid(window, window); // also here: the child may not have made its group yet
        gWindowGroup = window;
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (window < 0) {
        ::close(output[0]);
        return {Attempt::Outcome::notShown, std::string("no process for it: ") + std::strerror(forkError)};
    }

    std::string said;
    const siginfo_t ended = awaitWindow(window, output[0], said);
    // However the window's process ended, its group goes too (SDL's own process with the window on screen,
    // a zenity it started); its leader is not reaped yet, so the group cannot be another's. A signal from
    // here on finds no group to end.
    ::kill(-window, SIGKILL);
    gWindowGroup = 0;
    while (::waitpid(window, nullptr, 0) < 0 && errno == EINTR) {
    }
    (void)readAvailable(output[0], said);
    ::close(output[0]);
    if (ended.si_code == CLD_EXITED && ended.si_status == 0)
        return {Attempt::Outcome::closed, {}};
    if (ended.si_code == CLD_EXITED && ended.si_status == kNotShownStatus)
        return {Attempt::Outcome::notShown, lastLine(said)};
    return {Attempt::Outcome::ended, {}};
}

} // namespace

bool show(Kind kind, const std::string& text) {
    const sigset_t ending = endingSignals();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &ending, &mask);
    std::array<struct sigaction, kEndingSignals.size()> previous{};
    handleEndingSignals(&endWindowAndStart, &previous);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);

    // Only a window that was never shown is tried again: one a person closed, or one killed from outside,
    // stays gone.
    const auto giveUp = std::chrono::steady_clock::now() + kRetryFor;
    Attempt attempt = showOnce(kind, text, mask);
    while (attempt.outcome == Attempt::Outcome::notShown && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kRetryPause);
        attempt = showOnce(kind, text, mask);
    }

    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (attempt.outcome == Attempt::Outcome::notShown)
        std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n", attempt.reason.c_str());
    return attempt.outcome == Attempt::Outcome::closed;
}

} // namespace MessageWindowProcess
