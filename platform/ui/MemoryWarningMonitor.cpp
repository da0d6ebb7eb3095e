/*
 * A process-wide monitor polls the memory footprint on a repeating timer and raises a warning only
 * when the footprint crosses from below the threshold to at or above it. A warning posts the
 * notification and then walks the key window's controller tree depth-first, starting at its root.
 */
#include "platform/ui/MemoryWarningMonitor.h"

#include "platform/foundation/MemoryFootprint.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

MemoryWarningMonitor& MemoryWarningMonitor::shared() {
    static MemoryWarningMonitor monitor;
    return monitor;
}

void MemoryWarningMonitor::start(std::uint64_t thresholdBytes, double intervalSeconds) {
    // Restarting cancels any earlier timer and forgets the above-threshold state, so a footprint
    // already over the new threshold warns on the first check.
    stop();
    threshold_ = thresholdBytes;
    above_ = false;
    timer_ = foundation::Timer::scheduledTimer(
        intervalSeconds, true, [](foundation::Timer&) { MemoryWarningMonitor::shared().check(); });
}

void MemoryWarningMonitor::stop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void MemoryWarningMonitor::check() {
    const auto footprint = provider_ ? provider_() : foundation::physicalMemoryFootprint();
    // A failed reading leaves above_ unchanged and raises no warning.
    if (!footprint)
        return;
    const bool above = *footprint >= threshold_;
    const bool rising = above && !above_;
    above_ = above;
    if (rising)
        simulateMemoryWarning();
}

void MemoryWarningMonitor::simulateMemoryWarning() {
    foundation::NotificationCenter::defaultCenter()->post(didReceiveMemoryWarningNotification);
    if (auto window = Application::shared().keyWindow())
        deliver(window->rootViewController());
}

void MemoryWarningMonitor::deliver(const std::shared_ptr<ViewController>& root) {
    if (!root)
        return;
    root->didReceiveMemoryWarning();
    const auto children = root->children();
    for (const auto& child : children)
        deliver(child);
    // A presented controller that has a parent is left out here; only parentless presented
    // controllers are delivered from this point.
    if (auto presented = root->presentedViewController(); presented && presented->parent() == nullptr)
        deliver(presented);
}

void MemoryWarningMonitor::setFootprintProviderForTesting(FootprintProvider provider) {
    provider_ = std::move(provider);
}

} // namespace quorbel::ui
