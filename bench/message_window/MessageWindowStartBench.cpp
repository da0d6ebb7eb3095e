// What the message window's program costs from its exec to its first X connection, beside a bare program
// that only opens one (BareXClient.cpp), in the same run. The goal: within twice the bare program. Each run
// is started as a start starts the window (its own process group, the progress pipe on descriptor 3) on an
// X display of the benchmark's own that turns every connection away once it has read the set-up: both
// programs then end at their first connection. The cost is the CPU time the system counts for the whole
// process (user and system, the exec and the dynamic loader's work included), per run; the ratio to the
// bare program, the cheapest of five repetitions each, is printed at the end.
//   message_window_start_bench

#include <benchmark/benchmark.h>

#include "bench/support/ReferenceRatioReporter.h"
#include "tests/support/LocalListener.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using quorbel::testing::LocalListener;

// An X display that reads each caller's set-up and then turns it away.
class TurningAwayDisplay {
public:
    TurningAwayDisplay() : listener_(display_.socketName(), LocalListener::Namespace::abstract, 64) {
        if (!display_.reserved() || !listener_.listening())
            return;
        const auto refusal = quorbel::testing::xSetUpRefusal("No protocol specified");
        listener_.serveEveryone([refusal](int connection, int) {
            if (LocalListener::receivedSetUp(connection))
                (void)!::send(connection, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            return false;
        });
        ready_ = true;
    }
    bool ready() const { return ready_; }
    std::string name() const { return display_.name(); }

private:
    quorbel::testing::ReservedXDisplay display_;
    LocalListener listener_;
    bool ready_ = false;
};

// Runs `arguments` as a start runs the window's program and waits for its end: the CPU time it took, in
// milliseconds, or a negative number when it could not be run.
double runOnce(const std::vector<std::string>& arguments) {
    int progress[2];
    if (::pipe2(progress, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv;
    for (const auto& word : arguments)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::signal(SIGPIPE, SIG_IGN); // as a start's fork leaves it
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::dup2(progress[1], 3);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(progress[1]);
    int status = 0;
    rusage used{};
    const bool ran = child > 0 && ::wait4(child, &status, 0, &used) == child &&
                     !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    ::close(progress[0]); // open until the end: what the program tells the start is read by nobody here
    if (!ran)
        return -1;
    const auto milliseconds = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return milliseconds(used.ru_utime) + milliseconds(used.ru_stime);
}

void MessageWindowStart(benchmark::State& state, std::vector<std::string> arguments) {
    static TurningAwayDisplay display;
    if (!display.ready()) {
        state.SkipWithError("no X display of the benchmark's own");
        return;
    }
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    double total = 0;
    for (auto _ : state) {
        const double cost = runOnce(arguments);
        if (cost < 0) {
            state.SkipWithError("the program could not be run");
            return;
        }
        total += cost;
    }
    state.counters["cpu_ms"] = total / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(MessageWindowStart, reference, std::vector<std::string>{QUORBEL_BARE_X_CLIENT})
    ->Iterations(200)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MessageWindowStart, window,
                  std::vector<std::string>{QUORBEL_MESSAGE_WINDOW_PROGRAM, "information",
                                           "Quorbel is already running"})
    ->Iterations(200)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return quorbel::bench::ReferenceRatioReporter::runAll(
        argc, argv, "CPU from exec to the first X connection, over the bare X client's:",
        [](const std::string& name) { return name.find('/') + 1; }, 40);
}
