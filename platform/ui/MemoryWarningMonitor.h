#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorbel::foundation {
class Timer;
}

namespace quorbel::ui {

class ViewController;

// Linux sends no memory warnings, so the app watches its own footprint: a repeating timer on the main run
// loop compares it with a threshold and, when the footprint rises to or above it, delivers a warning:
// "UIApplicationDidReceiveMemoryWarningNotification" on the default centre, then didReceiveMemoryWarning
// to every view controller of the key window (root, children, presented controllers; parents first). The
// next warning needs the footprint to drop below the threshold first. Main thread.
class MemoryWarningMonitor {
public:
    static constexpr const char* didReceiveMemoryWarningNotification =
        "UIApplicationDidReceiveMemoryWarningNotification";
    using FootprintProvider = std::function<std::optional<std::uint64_t>()>;

    static MemoryWarningMonitor& shared();

    void start(std::uint64_t thresholdBytes, double intervalSeconds = 2.0);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    // One comparison now (what the timer does).
    void check();
    // A warning now, whatever the footprint (tests, or a user-triggered pressure test).
    void simulateMemoryWarning();
    // Delivers didReceiveMemoryWarning to `root` and every controller below it.
    static void deliver(const std::shared_ptr<ViewController>& root);

    // Tests: replaces the /proc reader; nullptr restores it.
    void setFootprintProviderForTesting(FootprintProvider provider);

private:
    MemoryWarningMonitor() = default;
    std::shared_ptr<foundation::Timer> timer_;
    std::uint64_t threshold_ = 0;
    bool above_ = false;
    FootprintProvider provider_;
};

} // namespace quorbel::ui
