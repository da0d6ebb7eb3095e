#pragma once

// An X server of a test's own, so that what the test looks for on the display is only what its app shows.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace apptest {

// A private X server for the app's window; killed or not, it is gone when this goes.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        const std::string fd = std::to_string(pipeFds[1]);
        // Without resets: the app's window must not meet a server starting over as another client leaves.
        const char* argv[] = {"Xvfb", "-displayfd",  fd.c_str(),  "-noreset", "-screen",
                              "0",    "1024x768x24", "-nolisten", "tcp",      nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        close(pipeFds[1]);
        char digits[16] = {};
        const auto got = pid_ ? read(pipeFds[0], digits, sizeof digits - 1) : -1;
        close(pipeFds[0]);
        if (got > 0)
            name_ = ":" + std::to_string(std::atoi(digits));
    }
    ~PrivateDisplay() { kill(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return name_; }
    void kill() {
        if (pid_ == 0)
            return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string name_;
};

} // namespace apptest
