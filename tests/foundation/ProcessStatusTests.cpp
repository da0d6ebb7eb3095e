// What /proc shows of a process: its name, state and parent, whatever its name holds, and its children.
#include "platform/foundation/ProcessStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorbel::foundation;

namespace {

// A child of this process named `name`, waiting until it is killed; killed and reaped when this goes.
class NamedChild {
public:
    explicit NamedChild(const char* name) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name);
            for (;;)
                ::pause();
        }
    }
    ~NamedChild() { end(); }
    NamedChild(const NamedChild&) = delete;
    NamedChild& operator=(const NamedChild&) = delete;

    pid_t pid() const { return pid_; }
    void kill() const { ::kill(pid_, SIGKILL); }
    void end() {
        if (pid_ <= 0)
            return;
        kill();
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The child's status once its name is `name` and its state `state` (bounded: a minute).
std::optional<ProcessStatus> statusOnce(pid_t pid, const std::string& name, char state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::optional<ProcessStatus> status;
    while (!((status = processStatus(pid)) && status->name == name && status->state == state) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status;
}

TEST(ProcessStatus, ReadsANameThatHoldsParenthesesAndWhatFollowsIt) {
    // Read from its first ") ", this name would make a sleeping child of this process look ended, with
    // process 1 for its parent.
    for (const char* name : {"x) Z 1 (y", "plain", "a (b) c"}) {
        SCOPED_TRACE(name);
        NamedChild child(name);
        ASSERT_GT(child.pid(), 0);
        auto status = statusOnce(child.pid(), name, 'S');
        ASSERT_TRUE(status);
        EXPECT_EQ(status->name, name);
        EXPECT_EQ(status->state, 'S');
        EXPECT_EQ(status->parent, ::getpid());
        EXPECT_FALSE(status->hasEnded());
        const auto children = childProcesses(::getpid());
        EXPECT_NE(std::find(children.begin(), children.end(), child.pid()), children.end());

        child.kill();
        status = statusOnce(child.pid(), name, 'Z');
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->hasEnded()) << "killed, not yet reaped";
        child.end();
        EXPECT_FALSE(processStatus(child.pid()));
    }
}

} // namespace
