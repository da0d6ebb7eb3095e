#include "App/StartRefusal.h"

#include <SDL2/SDL.h>

#include <cstdio>

StartRefusal StartRefusal::make(const SingleInstanceLock::Refusal& refusal, bool headless,
                                bool displayAvailable) {
    StartRefusal result;
    std::string text;
    if (refusal.reason == SingleInstanceLock::Refusal::Reason::alreadyRunning) {
        result.consoleLine = "quorbel: already running for this home folder";
        text = "Quorbel is already running";
        result.exitStatus = kAlreadyRunningStatus;
    } else {
        const std::string what = "cannot write to " + refusal.folder.string() + ": " + refusal.detail;
        result.consoleLine = "quorbel: " + what;
        text = "Quorbel cannot start: " + what;
        result.isError = true;
        result.exitStatus = kCannotWriteStatus;
    }
    if (!headless && displayAvailable)
        result.windowText = text;
    return result;
}

int StartRefusal::present() const {
    std::fprintf(stderr, "%s\n", consoleLine.c_str());
    if (windowText) {
        const Uint32 kind = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(kind, "Quorbel", windowText->c_str(), nullptr) != 0)
            std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n", SDL_GetError());
        SDL_Quit();
    }
    return exitStatus;
}
