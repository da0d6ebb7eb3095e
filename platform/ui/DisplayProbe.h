#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorbel::ui {

// A connection to the local socket `path` (its abstract name when asked) made without waiting: the
// descriptor, or -1 with errno telling why (EAGAIN: the listener's backlog is full).
[[nodiscard]] int connectLocalSocket(const std::string& path, bool abstract);

// An X display asked for a connection as a client asks for one, with a deadline: the connection set-up is
// sent and the server's first reply waited for. A server that takes connections and never answers (wedged,
// or its backlog full for good) would hold Xlib's XOpenDisplay, and any start that calls it, without limit.
// While it lives, the probe keeps its connection: a server that resets as its last client leaves does not
// reset under a client connecting next.
class DisplayProbe {
public:
    enum class Outcome {
        answered,     // the server replied (its set-up accepted or refused) or closed the connection
        notListening, // nothing takes connections there
        silent,       // connected, or waiting for room or for its host's address, yet no reply came before
                      // the deadline
    };

    // Sends the set-up to the X display `display` (as DISPLAY names it: ":0", "unix:0.1", "host:10.0"). The
    // deadline also bounds the lookup of a network display's host name. A lookup still running at its
    // deadline is left to end by itself; while a few such lookups run, a new one waits for one of them to
    // end, until its deadline.
    [[nodiscard]] static DisplayProbe x11(const std::string& display, std::chrono::milliseconds deadline);

    Outcome outcome() const { return outcome_; }

    ~DisplayProbe();
    DisplayProbe(DisplayProbe&& other) noexcept;
    DisplayProbe& operator=(DisplayProbe&& other) noexcept;
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

private:
    DisplayProbe(Outcome outcome, int descriptor) : outcome_(outcome), descriptor_(descriptor) {}

    Outcome outcome_;
    int descriptor_;
};

} // namespace quorbel::ui
