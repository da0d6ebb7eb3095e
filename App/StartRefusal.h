#pragma once

#include "App/SingleInstanceLock.h"

#include <optional>
#include <string>

// What a start that cannot take the instance lock says before it exits: a line on standard error, on the
// desktop also a small message window (a start from a launcher has no terminal to show the line), and an
// exit status of its own per reason.
struct StartRefusal {
    static constexpr int kAlreadyRunningStatus = 3;
    static constexpr int kCannotWriteStatus = 4;

    std::string consoleLine;
    // The message window's text; none when headless or without a display.
    std::optional<std::string> windowText;
    bool isError = false;
    int exitStatus = 0;

    static StartRefusal make(const SingleInstanceLock::Refusal& refusal, bool headless,
                             bool displayAvailable);
    // Prints the line, shows the window (and waits until it is closed); returns the exit status.
    [[nodiscard]] int present() const;
};
