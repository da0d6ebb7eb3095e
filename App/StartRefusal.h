#pragma once

#include "App/SingleInstanceLock.h"
#include "Model/StoreFailure.h"

#include <optional>
#include <string>

// What a start that cannot go on says before it exits: a line on standard error, on the desktop also a
// small message window (a start from a launcher has no terminal to show the line), and an exit status of
// its own per reason. Another instance holding the home folder, a home folder that cannot be written (met
// by the instance lock, or by the store when the lock file was there already), a projects store that cannot
// be opened, a desktop window that cannot be opened.
struct StartRefusal {
    static constexpr int kStoreFailedStatus = 1;
    static constexpr int kAlreadyRunningStatus = 3;
    static constexpr int kCannotWriteStatus = 4;
    static constexpr int kNoWindowStatus = 5;

    std::string consoleLine;
    // The message window's text; none when headless or without a display.
    std::optional<std::string> windowText;
    // Why no message window is shown on a display that is named and there (one that takes connections and
    // never answers): said after the console line, as a window that could not be shown is said.
    std::optional<std::string> windowNotShown;
    bool isError = false;
    int exitStatus = 0;

    static StartRefusal make(const SingleInstanceLock::Refusal& refusal, bool headless,
                             bool displayAvailable);
    static StartRefusal storeFailed(const StoreFailure& failure, bool headless, bool displayAvailable);
    // A desktop start only: a headless one has no window to open.
    static StartRefusal noWindow(const std::string& why, bool displayAvailable);
    // Prints the line, shows the window (and waits until it is closed); returns the exit status. A
    // termination signal meanwhile ends the window and this process (see MessageWindowProcess). What the
    // start holds (its instance lock, the temporary folder) is its caller's to let go first.
    [[nodiscard]] int present() const;
};
