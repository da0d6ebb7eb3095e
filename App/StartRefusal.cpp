#include "App/StartRefusal.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>

namespace {

// An error that stops the start: "quorbel: <what>" on the console, "Quorbel cannot start: <what>" in
// the window.
StartRefusal cannotStart(const std::string& what, int status, bool headless, bool displayAvailable) {
    StartRefusal result;
    result.consoleLine = "quorbel: " + what;
    if (!headless && displayAvailable)
        result.windowText = "Quorbel cannot start: " + what;
    result.isError = true;
    result.exitStatus = status;
    return result;
}

} // namespace

StartRefusal StartRefusal::make(const SingleInstanceLock::Refusal& refusal, bool headless,
                                bool displayAvailable) {
    if (refusal.reason == SingleInstanceLock::Refusal::Reason::cannotWrite)
        return cannotStart("cannot write to " + refusal.folder.string() + ": " + refusal.detail,
                           kCannotWriteStatus, headless, displayAvailable);
    StartRefusal result;
    result.consoleLine = "quorbel: already running for this home folder";
    if (!headless && displayAvailable)
        result.windowText = "Quorbel is already running";
    result.exitStatus = kAlreadyRunningStatus;
    return result;
}

StartRefusal StartRefusal::storeFailed(const StoreFailure& failure, bool headless, bool displayAvailable) {
    return cannotStart(failure.startSentence(), kStoreFailedStatus, headless, displayAvailable);
}

StartRefusal StartRefusal::noWindow(const std::string& why, bool displayAvailable) {
    return cannotStart("the window cannot be opened: " + why, kNoWindowStatus, false, displayAvailable);
}

int StartRefusal::present() const {
    std::fprintf(stderr, "%s\n", consoleLine.c_str());
    if (windowText) {
        // The app may have taken the end-of-session signals over to quit cleanly. Nothing is left to save
        // here, so a logout, Ctrl+C or kill ends the process while the message waits for its OK.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, SIG_DFL);
        const Uint32 kind = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(kind, "Quorbel", windowText->c_str(), nullptr) != 0)
            std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n", SDL_GetError());
        SDL_Quit();
    }
    return exitStatus;
}
