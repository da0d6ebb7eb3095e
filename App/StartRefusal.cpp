#include "App/StartRefusal.h"

#include "App/MessageWindowProcess.h"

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
    // A home folder that cannot be written is one cause, whether the lock or the store met it first.
    const int status =
        failure.kind == StoreFailure::Kind::folderNotWritable ? kCannotWriteStatus : kStoreFailedStatus;
    return cannotStart(failure.startSentence(), status, headless, displayAvailable);
}

StartRefusal StartRefusal::noWindow(const std::string& why, bool displayAvailable) {
    return cannotStart("the window cannot be opened: " + why, kNoWindowStatus, false, displayAvailable);
}

int StartRefusal::present() const {
    std::fprintf(stderr, "%s\n", consoleLine.c_str());
    if (windowNotShown)
        std::fprintf(stderr, "quorbel: the message window could not be shown: %s\n", windowNotShown->c_str());
    if (windowText)
        (void)MessageWindowProcess::show(isError ? MessageWindowProcess::Kind::error
                                                 : MessageWindowProcess::Kind::information,
                                         *windowText);
    return exitStatus;
}
