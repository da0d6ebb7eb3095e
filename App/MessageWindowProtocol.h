#pragma once

#include <array>
#include <csignal>
#include <cstddef>

// How a start and the process that shows its message window speak. The start forks, and the child makes a
// process group of its own, keeps none of the start's files and runs the window's own small program,
// kProgramName, with the window's kind and its text: a fork of a start that runs threads must run nothing
// but async-signal-safe calls until it is a program of its own again, and the window's program links only
// what it needs before it asks the display, so that it gets there at a small cost however loaded the
// machine is. The window's process writes why a window could not be shown on its standard error and what it
// has done so far on kProgressDescriptor.
namespace MessageWindowProtocol {

// Found beside the app's own program file.
inline constexpr const char* kProgramName = "quorbel-message-window";
inline constexpr const char* kErrorKind = "error";
inline constexpr const char* kInformationKind = "information";

// The window's process ends with this status when the window could not be shown, after saying why: a
// display resetting or too busy at that moment, which a moment later may show it.
inline constexpr int kNotShownStatus = 3;
// ... and with this one when its program could not be run or could not set itself up (no file there, a
// library the system's loader cannot find, out of descriptors, a text too long to pass), after saying why:
// another try would fail the same way. The system's loader ends with it too.
inline constexpr int kNotRunStatus = 127;
// ... and with these when a process of its own (SDL's window, zenity) was stopped by signal n
// (kOwnProcessStopped + n), or ended by signal n (kOwnProcessSignalled + n): killed from outside, or crashed.
inline constexpr int kOwnProcessStopped = 32;
inline constexpr int kOwnProcessSignalled = 64;

// What the window's process tells the start as it goes: it runs and now asks the display, the display
// answered, the window is on screen, and, as its last word, that signal n (kEndedBy + n) from outside ends
// it. Its own ending takes its whole group, itself first: its end alone would name SIGKILL.
inline constexpr char kAsking = 'a';
inline constexpr char kConnected = 'c';
inline constexpr char kShown = 's';
inline constexpr unsigned char kEndedBy = 0x80;
inline constexpr int kProgressDescriptor = 3;

// Signals that end the start, and the window with it.
inline constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

inline sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        sigaddset(&set, signal);
    return set;
}

// The ending signals this process ignores now. The window's program finds those ignored that its start was
// started ignoring: the start leaves them so for it.
inline sigset_t ignoredEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            sigaddset(&set, signal);
    }
    return set;
}

// Has `handler` take the ending signals but those in `ignored`, which are ignored (whoever started the app
// asked it not to end by them), keeping what took them before in `previous` when given.
inline void handleEndingSignals(void (*handler)(int), const sigset_t& ignored,
                                std::array<struct sigaction, kEndingSignals.size()>* previous = nullptr) {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = sigismember(&ignored, kEndingSignals[i]) == 1 ? SIG_IGN : handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(kEndingSignals[i], &action, previous ? &(*previous)[i] : nullptr);
    }
}

} // namespace MessageWindowProtocol
