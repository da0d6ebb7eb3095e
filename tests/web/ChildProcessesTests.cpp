#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web/ChildProcesses.h"
#include "tests/foundation/TemporaryHome.h"

using namespace quorbel::web;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const std::initializer_list<std::string_view> engineNames = {"WPEWebProcess", "WPENetworkProcess"};

// A child of this process running sleep for `seconds` through `program`, a link whose name the kernel takes
// as the process's name; it ignores SIGTERM when asked. Killed and reaped at the end if it is still ours.
class SleepingChild {
public:
    SleepingChild(const fs::path& program, const char* seconds, bool ignoresTerm) {
        const std::string path = program.string();
        char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(seconds), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGTERM, ignoresTerm ? SIG_IGN : SIG_DFL);
            execv(argv[0], argv);
            _exit(127);
        }
    }
    ~SleepingChild() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return pid_; }
    // Whether the name and state (R, S, Z, ...) /proc shows for it come to satisfy `wanted` within a minute.
    bool becomes(const std::function<bool(const std::string& name, char state)>& wanted) const {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        do {
            std::string name, line;
            std::getline(std::ifstream("/proc/" + std::to_string(pid_) + "/comm"), name);
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            char state = 0;
            while (std::getline(status, line))
                if (line.rfind("State:", 0) == 0)
                    std::istringstream(line.substr(6)) >> state;
            if (wanted(name, state))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < deadline);
        return false;
    }
    bool isRunningAs(const std::string& name) const {
        return becomes([&](const std::string& n, char state) { return n == name && state != 'Z'; });
    }
    // Reaps it once it has ended, waiting up to a minute; its wait status, none if it still runs.
    std::optional<int> reap() {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        status_ = status;
        return status;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class ChildProcessesTest : public ::testing::Test {
protected:
    // A link to sleep named `name`, so that a process started through it is named so.
    fs::path sleepNamed(const std::string& name) {
        const auto link = folder_.path() / name;
        fs::create_symlink("/bin/sleep", link);
        return link;
    }

    quorbel::foundation::testing::TemporaryHome folder_;
};

TEST_F(ChildProcessesTest, EngineChildrenThatIgnoreTheRequestToEndAreKilledAndNoOtherChildIsTouched) {
    SleepingChild page(sleepNamed("WPEWebProcess"), "600", true);
    // Longer than the 15 bytes the kernel keeps of a name.
    SleepingChild network(sleepNamed("WPENetworkProcess"), "600", true);
    SleepingChild bystander("/bin/sleep", "600", true);
    ASSERT_TRUE(page.isRunningAs("WPEWebProcess"));
    ASSERT_TRUE(network.isRunningAs("WPENetworkProce"));
    ASSERT_TRUE(bystander.isRunningAs("sleep"));

    EXPECT_TRUE(endChildProcesses(engineNames, std::chrono::milliseconds(1000)));

    for (SleepingChild* child : {&page, &network}) {
        const auto status = child->reap();
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "status " << *status;
    }
    EXPECT_EQ(waitpid(bystander.pid(), nullptr, WNOHANG), 0) << "a child of another name was ended";
}

// Reaping belongs to whoever started a child: one that has ended is gone as soon as it has ended.
TEST_F(ChildProcessesTest, AChildThatHasEndedButIsNotReapedCountsAsGone) {
    SleepingChild ended(sleepNamed("WPEWebProcess"), "0", false);
    ASSERT_TRUE(ended.becomes(
        [](const std::string& name, char state) { return name == "WPEWebProcess" && state == 'Z'; }));
    SleepingChild endsWhenAsked(sleepNamed("WPENetworkProcess"), "600", false);
    ASSERT_TRUE(endsWhenAsked.isRunningAs("WPENetworkProce"));
    EXPECT_EQ(runningChildProcesses(engineNames), std::vector<pid_t>{endsWhenAsked.pid()});

    // A grace far longer than the end of a process that is asked to end, even on a busy machine.
    constexpr auto grace = std::chrono::seconds(20);
    const auto start = Clock::now();
    EXPECT_TRUE(endChildProcesses(engineNames, grace));
    EXPECT_LT(Clock::now() - start, grace / 2) << "the wait went on after every child had ended";

    const auto status = endsWhenAsked.reap();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
}

} // namespace
