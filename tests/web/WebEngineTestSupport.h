#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "tests/support/LoopbackServer.h"

namespace quorbel::web::testing {

// Our children running one of the engine's processes ("WPEWebProcess", "WPENetworkProcess") that have not
// ended, by pid. Read from /proc: the parent of each process, its name and its state (Z: ended, not reaped).
inline std::map<pid_t, std::string> runningEngineProcesses() {
    std::map<pid_t, std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const auto close = stat.rfind(") ");
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t parent = 0;
        const auto open = stat.find('(');
        const auto comm = stat.substr(open + 1, close - open - 1);
        if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent) != 2 || parent != getpid())
            continue;
        if (state == 'Z' || state == 'X')
            continue;
        // The kernel keeps the first 15 bytes of a process name.
        for (const std::string engineName : {"WPEWebProcess", "WPENetworkProcess"})
            if (comm == engineName.substr(0, 15))
                found[std::stoi(name)] = engineName;
    }
    return found;
}

inline std::string describe(const std::map<pid_t, std::string>& processes) {
    std::string text;
    for (const auto& [pid, name] : processes)
        text += name + " " + std::to_string(pid) + "; ";
    return text;
}

// A real page from a loopback server, run by the engine in a headless window.
class WebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().resetForTesting();
        openWindow({320, 240}, 1);
        if (!window_)
            GTEST_SKIP() << "no window";
    }
    // Puts a headless window of `size` points, `scale` pixels a point, in place of the test's.
    void openWindow(ui::Size size, double scale) {
        window_.reset();
        ui::WindowOptions options;
        options.headless = true;
        options.size = size;
        options.scale = scale;
        window_ = ui::Window::make(options);
    }
    void TearDown() override {
        window_.reset();
        foundation::RunLoop::main().resetForTesting();
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 90) {
        return foundation::RunLoop::main().runUntil(done, seconds);
    }
    // Waits (real time, without running the loop) until no engine process of ours runs.
    static bool engineProcessesEndWithin(std::chrono::milliseconds grace) {
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!runningEngineProcesses().empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            usleep(10'000);
        }
        return true;
    }

    quorbel::testing::LoopbackServer server_;
    std::shared_ptr<ui::Window> window_;
};

} // namespace quorbel::web::testing
