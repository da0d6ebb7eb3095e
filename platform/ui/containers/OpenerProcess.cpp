/*
 * Runs a program from an argument vector and reaps it on a detached thread, reporting whether it
 * exited with status 0. reportingOnMain wraps a callback so that the answer always arrives on the
 * main queue.
 */
#include "platform/ui/containers/OpenerProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/foundation/DispatchQueue.h"

extern char** environ;

namespace quorbel::ui {

bool spawnAwaitingExit(std::vector<std::string> args, std::function<void(bool succeeded)> exited) {
    // argv borrows the buffers of args, which stay alive through the posix_spawnp call.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid, exited = std::move(exited)] {
        int status = 0;
        // A death by signal or a failed wait counts as failure.
        const bool reaped = waitpid(pid, &status, 0) == pid;
        if (exited)
            exited(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}

std::function<void(bool opened)> reportingOnMain(std::function<void(bool opened)> whenDone) {
    return [whenDone = std::move(whenDone)](bool opened) {
        foundation::DispatchQueue::main()->async([whenDone, opened] {
            if (whenDone)
                whenDone(opened);
        });
    };
}

} // namespace quorbel::ui
