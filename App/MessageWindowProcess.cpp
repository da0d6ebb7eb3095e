#include "App/MessageWindowProcess.h"
#include "App/MessageWindowProtocol.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/foundation/SignalsAtStart.h"

namespace MessageWindowProcess {

namespace {

using namespace MessageWindowProtocol;
using Clock = std::chrono::steady_clock;

// A window that could not be shown is tried again at least this many times in all, and until this long after
// the first try that failed.
constexpr int kLeastTries = 3;
constexpr auto kRetryFor = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(200);
// Each step of a try has this long after the start saw the step before: its process, which runs a few
// milliseconds of its own before it asks the display, to ask it; the display, which answered the start's own
// check a moment ago, to answer; the window to show once it has. A step not taken in time is given up, with
// the window's group.
constexpr auto kAskWithin = std::chrono::seconds(20);
constexpr auto kAnswerWithin = std::chrono::seconds(10);
constexpr auto kShowWithin = std::chrono::seconds(10);
constexpr auto kLookEvery = std::chrono::milliseconds(50);

std::optional<std::string> gProgram;

// The window's process group while its leader is not reaped.
volatile sig_atomic_t gWindowGroup = 0;

// The start's handler: the window goes, then the start ends by the signal as its default action ends it.
void endWindowAndStart(int signal) {
    if (const pid_t group = gWindowGroup; group > 0)
        ::kill(-group, SIGKILL);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

// What the start had open (its instance lock, the temporary folder's lock, the store, its terminal) must not
// be kept by the window: its standard error is `output`, `progress` is kProgressDescriptor, the others are
// /dev/null. False when that could not be done (out of descriptors), with errno saying why; `output` then
// still names the pipe to the start.
bool useOwnFiles(int& output, int progress) {
    // Out of the way first: the start may have run with a standard file closed.
    const int movedOutput = ::fcntl(output, F_DUPFD, kProgressDescriptor + 1);
    if (movedOutput < 0)
        return false;
    output = movedOutput;
    progress = ::fcntl(progress, F_DUPFD, kProgressDescriptor + 1);
    const int nothing = progress < 0 ? -1 : ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 ||
        ::dup2(progress, kProgressDescriptor) < 0 || ::dup2(output, STDERR_FILENO) < 0)
        return false;
    output = STDERR_FILENO;
    if (::close_range(kProgressDescriptor + 1, ~0U, 0) == 0)
        return true;
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long descriptor = kProgressDescriptor + 1; descriptor < last; ++descriptor)
        ::close(static_cast<int>(descriptor));
    return true;
}

// Writes `text` to `descriptor` with async-signal-safe calls only.
void say(int descriptor, const char* text) {
    (void)!::write(descriptor, text, std::strlen(text));
}

// What the fork is to run, made before it: a fork must not allocate.
struct Exec {
    std::string program;
    std::string name = kProgramName;
    std::string kind;
    std::string text;
    std::string cannotRun;   // "<program> could not be run: "
    std::string textTooLong; // said when the text is too long to be an argument
    char* arguments[4] = {};

    Exec(std::string path, Kind windowKind, const std::string& shown)
        : program(std::move(path)), kind(windowKind == Kind::error ? kErrorKind : kInformationKind),
          text(shown), cannotRun("the message window's program " + program + " could not be run: "),
          textTooLong("its text is too long (" + std::to_string(shown.size()) + " bytes)") {
        arguments[0] = name.data();
        arguments[1] = kind.data();
        arguments[2] = text.data();
    }
    Exec(const Exec&) = delete;
    Exec& operator=(const Exec&) = delete;
};

// The fork's part, until it runs the window's program: only async-signal-safe calls, for another thread of
// the start may have held a lock (the allocator's) as it forked. The ending signals are blocked on entry and
// stay so until the window's process handles them. Whatever stops it from running the program is said on
// `output` and ends it with kNotRunStatus.
[[noreturn]] void becomeWindowProcess(pid_t start, int output, int progress, const Exec& exec) {
    // A group of its own is in the background of the start's terminal, where reading, writing (with
    // tostop) or the terminal's stop key would stop it and leave the start waiting.
    for (const int stopping : {SIGTTOU, SIGTTIN, SIGTSTP})
        ::signal(stopping, SIG_IGN);
    // A display that closes a new connection at once refuses it: writing to it then must fail, for its
    // processes (and the programs they run) as for this one, not end them by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    if (::setpgid(0, 0) != 0)
        ::_exit(1);
    // Asked before the start could have ended unseen: a start gone already is found by the check after.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != start)
        ::_exit(1);
    if (!useOwnFiles(output, progress)) {
        const char* reason = ::strerrordesc_np(errno); // before a write could change errno
        say(output, "the message window's process could not set up its files: ");
        say(output, reason ? reason : "unknown error");
        say(output, "\n");
        ::_exit(kNotRunStatus);
    }
    ::execv(exec.program.c_str(), exec.arguments);
    const int error = errno;
    const char* reason = ::strerrordesc_np(error); // before a write could change errno
    say(STDERR_FILENO, exec.cannotRun.c_str());
    say(STDERR_FILENO, error == E2BIG ? exec.textTooLong.c_str() : reason ? reason : "unknown error");
    say(STDERR_FILENO, "\n");
    ::_exit(kNotRunStatus);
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

// How a window's process was waited for.
struct Watched {
    siginfo_t ended{}; // its end or stop; no process when it was given up
    bool asking = false;
    bool connected = false;
    bool shown = false;
    int endedBy = 0;  // the signal from outside that it said ends it, if any
    std::string late; // why it was given up, when it was
};

// Takes what the window's process has told so far, without waiting; false once it tells nothing more.
bool takeSteps(int progress, Watched& watched) {
    unsigned char steps[8];
    for (;;) {
        const ssize_t got = ::read(progress, steps, sizeof steps);
        if (got <= 0)
            return got < 0 && (errno == EAGAIN || errno == EINTR);
        for (ssize_t i = 0; i < got; ++i) {
            watched.asking = watched.asking || steps[i] == kAsking;
            watched.connected = watched.connected || steps[i] == kConnected;
            watched.shown = watched.shown || steps[i] == kShown;
            if (steps[i] > kEndedBy)
                watched.endedBy = steps[i] - kEndedBy;
        }
    }
}

// When the last step of a try was seen, and how long the next may take.
class StepClock {
public:
    // Why the try is late at `now`, if it is.
    std::optional<std::string> late(const Watched& watched, Clock::time_point now) {
        if (watched.shown)
            return std::nullopt;
        const Step step = watched.connected ? Step::connected : watched.asking ? Step::asking : Step::started;
        if (step != step_) {
            step_ = step;
            since_ = now;
        }
        const char* x11 = std::getenv("DISPLAY");
        const bool asksX11 = step_ == Step::asking && x11 && *x11;
        const auto within = step_ == Step::started ? kAskWithin : asksX11 ? kAnswerWithin : kShowWithin;
        if (now - since_ < within)
            return std::nullopt;
        if (step_ == Step::started)
            return "its program did not start within " + std::to_string(kAskWithin.count()) + " s";
        if (asksX11)
            return "the display " + std::string(x11) + " does not answer";
        return "it did not appear within " + std::to_string(kShowWithin.count()) + " s";
    }

private:
    enum class Step { started, asking, connected };

    Step step_ = Step::started;
    Clock::time_point since_ = Clock::now();
};

// Waits until the window's process ends or is stopped (nothing else would end a stopped one), or until a
// step of it is late; what it told by then counts, however late it is read. What it writes is read only to
// keep room in the pipe, so that it never waits to write: what it says last is read once it has ended. It is
// left unreaped: its group id stays its own.
Watched awaitWindow(pid_t window, int output, int progress, std::string& said) {
    StepClock steps;
    const int capacity = ::fcntl(output, F_GETPIPE_SZ);
    pollfd telling{progress, POLLIN, 0};
    Watched watched;
    for (;;) {
        siginfo_t& info = watched.ended;
        if (::waitid(P_PID, static_cast<id_t>(window), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            return watched; // not a child of this process: cannot happen
        }
        if (info.si_pid == window)
            return watched;
        if (telling.fd >= 0 && !takeSteps(progress, watched))
            telling.fd = -1; // it tells nothing more; its end is still looked for
        if (auto late = steps.late(watched, Clock::now())) {
            watched.late = std::move(*late);
            return watched;
        }
        int pending = 0;
        if (::ioctl(output, FIONREAD, &pending) == 0 && pending >= capacity / 2)
            (void)readAvailable(output, said);
        ::poll(&telling, 1, static_cast<int>(kLookEvery.count()));
    }
}

std::string lastLine(std::string said) {
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    const auto lineStart = said.rfind('\n');
    said = lineStart == std::string::npos ? said : said.substr(lineStart + 1);
    return said.empty() ? "its process gave no reason" : said;
}

// "SIGSEGV"; the number when the signal has no name.
std::string signalName(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// What ended a window's process by `signal`, its own or one of its processes: a crash, or a hand outside.
std::string endedBy(int signal) {
    for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS})
        if (signal == crash)
            return "the message window crashed (" + signalName(signal) + ")";
    return "the message window was ended by " + signalName(signal);
}

// A stopped window would stay on screen, frozen: it goes like one ended from outside.
std::string stoppedBy(int signal) {
    return "the message window was stopped (" + signalName(signal) + ")";
}

// What became of one window.
struct Attempt {
    enum class Outcome {
        closed,   // by a person
        notShown, // `reason` says why
        notRun,   // its program could not be run; `reason` says why
        late,     // not on screen in time; `reason` says what it waited for
        ended,    // a process of it was killed, stopped or crashed; `reason` names a signal, if any
    };
    Outcome outcome;
    std::string reason;
};

Attempt outcomeOf(const Watched& watched, const std::string& said) {
    const siginfo_t& ended = watched.ended;
    if (ended.si_pid == 0)
        return {Attempt::Outcome::late, watched.late};
    if (watched.endedBy != 0)
        return {Attempt::Outcome::ended, endedBy(watched.endedBy)};
    const int status = ended.si_status;
    switch (ended.si_code) {
    case CLD_EXITED:
        if (status == 0)
            return {Attempt::Outcome::closed, {}};
        if (status == kNotShownStatus)
            return {Attempt::Outcome::notShown, lastLine(said)};
        if (status == kNotRunStatus)
            return {Attempt::Outcome::notRun, lastLine(said)};
        if (status > kOwnProcessSignalled)
            return {Attempt::Outcome::ended, endedBy(status - kOwnProcessSignalled)};
        if (status > kOwnProcessStopped)
            return {Attempt::Outcome::ended, stoppedBy(status - kOwnProcessStopped)};
        return {Attempt::Outcome::notRun,
                "its program ended with status " + std::to_string(status) + ": " + lastLine(said)};
    case CLD_KILLED:
    case CLD_DUMPED:
        return {Attempt::Outcome::ended, endedBy(status)};
    case CLD_STOPPED:
        return {Attempt::Outcome::ended, stoppedBy(status)};
    default:
        return {Attempt::Outcome::ended, {}};
    }
}

// Shows the window from a new process group and waits for it; the ending signals are handled. `mask` is
// the start's signal mask.
Attempt showOnce(const Exec& exec, const sigset_t& mask) {
    int output[2], progress[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {Attempt::Outcome::notShown, std::string("no pipe for it: ") + std::strerror(errno)};
    if (::pipe2(progress, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        return {Attempt::Outcome::notShown, std::string("no pipe for it: ") + std::strerror(error)};
    }
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    ::fcntl(progress[0], F_SETFL, O_NONBLOCK);
    // Blocked until the window's group is known here, so that a signal never finds a window it cannot end.
    const sigset_t ending = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::fflush(nullptr);
    const pid_t start = ::getpid();
    const pid_t window = ::fork();
    const int forkError = errno;
    if (window == 0)
        becomeWindowProcess(start, output[1], progress[1], exec);
    ::close(output[1]);
    ::close(progress[1]);
    if (window > 0) {
        ::setpgid(window, window); // also here: the child may not have made its group yet
        gWindowGroup = window;
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (window < 0) {
        ::close(output[0]);
        ::close(progress[0]);
        return {Attempt::Outcome::notShown, std::string("no process for it: ") + std::strerror(forkError)};
    }

    std::string said;
    Watched watched = awaitWindow(window, output[0], progress[0], said);
    // However the window's process ended, its group goes too (SDL's own process with the window on screen,
    // a zenity it started); its leader is not reaped yet, so the group cannot be another's. A signal from
    // here on finds no group to end.
    ::kill(-window, SIGKILL);
    gWindowGroup = 0;
    while (::waitpid(window, nullptr, 0) < 0 && errno == EINTR) {
    }
    (void)readAvailable(output[0], said);
    (void)takeSteps(progress[0], watched); // its last word, told as it ended
    ::close(output[0]);
    ::close(progress[0]);
    return outcomeOf(watched, said);
}

// While the window shows, its processes' ends are seen whatever the start's own starter chose: with
// SIGCHLD ignored, the system would reap them unseen.
class ChildEndsSeen {
public:
    ChildEndsSeen() {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(SIGCHLD, &byDefault, &previous_);
    }
    ~ChildEndsSeen() { ::sigaction(SIGCHLD, &previous_, nullptr); }
    ChildEndsSeen(const ChildEndsSeen&) = delete;
    ChildEndsSeen& operator=(const ChildEndsSeen&) = delete;

private:
    struct sigaction previous_ {};
};

// The file this program was loaded from, found by where its own code is mapped: started through the system's
// loader (ld-linux), /proc/self/exe is the loader. A program file replaced since is named as it was.
std::filesystem::path ownProgramFile() {
    const auto here = reinterpret_cast<std::uintptr_t>(&ownProgramFile);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        const auto path = line.find('/');
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2 || here < from || here >= to ||
            path == std::string::npos)
            continue;
        std::string file = line.substr(path);
        if (const std::string replaced = " (deleted)"; file.ends_with(replaced))
            file.resize(file.size() - replaced.size());
        return file;
    }
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The ending signals the app was started ignoring: they stay ignored while the window shows, in the start
// and, inherited, in the window's processes.
sigset_t ignoredAtStart() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        if (quorbel::foundation::SignalsAtStart::ignored(signal))
            sigaddset(&set, signal);
    return set;
}

std::string windowProgram() {
    return gProgram ? *gProgram : (ownProgramFile().parent_path() / kProgramName).string();
}

} // namespace

void useProgram(std::string path) {
    gProgram = std::move(path);
}

bool show(Kind kind, const std::string& text) {
    const Exec exec(windowProgram(), kind, text);
    const sigset_t ending = endingSignals();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &ending, &mask);
    std::array<struct sigaction, kEndingSignals.size()> previous{};
    handleEndingSignals(&endWindowAndStart, ignoredAtStart(), &previous);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    const ChildEndsSeen childEnds;

    // Only a window that was never shown is tried again: one a person closed, one killed from outside, one
    // whose program could not be run, or one that did not show in time, stays gone.
    Attempt attempt = showOnce(exec, mask);
    const auto giveUp = Clock::now() + kRetryFor;
    for (int tries = 1;
         attempt.outcome == Attempt::Outcome::notShown && (tries < kLeastTries || Clock::now() < giveUp);
         ++tries) {
        std::this_thread::sleep_for(kRetryPause);
        attempt = showOnce(exec, mask);
    }

    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (attempt.outcome == Attempt::Outcome::notShown || attempt.outcome == Attempt::Outcome::notRun ||
        attempt.outcome == Attempt::Outcome::late)
        std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n", attempt.reason.c_str());
    else if (attempt.outcome == Attempt::Outcome::ended && !attempt.reason.empty())
        std::fprintf(stderr, "quorbel: %s\n", attempt.reason.c_str());
    return attempt.outcome == Attempt::Outcome::closed;
}

} // namespace MessageWindowProcess
