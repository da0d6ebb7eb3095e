/*
 * Checks that a memory warning reaches each controller in a hierarchy and that the shared monitor,
 * polling a footprint supplied by the test, posts one notification each time that footprint rises
 * to its threshold. The monitor is a process-wide singleton, so the fixture's TearDown stops it
 * and clears the test footprint provider before the base teardown.
 */
#include "UiTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MemoryWarningMonitor.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui::testing {
namespace {

class CountingController : public ViewController {
public:
    void didReceiveMemoryWarning() override { ++warnings; }
    int warnings = 0;
};

class MemoryWarningMonitorTest : public UiTest {
protected:
    // The footprint provider set in the second test captures a local of that test, so it must be
    // cleared along with stopping the polling before that local is gone.
    void TearDown() override {
        MemoryWarningMonitor::shared().stop();
        MemoryWarningMonitor::shared().setFootprintProviderForTesting(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(MemoryWarningMonitorTest, DeliversToEveryControllerBelowTheRootIncludingPresentedOnes) {
    auto root = std::make_shared<CountingController>();
    auto child = std::make_shared<CountingController>();
    auto presented = std::make_shared<CountingController>();
    window_->setRootViewController(root);
    root->addChild(child);
    root->present(presented, false);
    // Lets the presentation finish before the warning is delivered, so the presented controller is
    // already linked below the root.
    drain();
    MemoryWarningMonitor::deliver(root);
    EXPECT_EQ(root->warnings, 1);
    EXPECT_EQ(child->warnings, 1);
    EXPECT_EQ(presented->warnings, 1);
}

TEST_F(MemoryWarningMonitorTest, WarnsOnceEachTimeTheFootprintRisesToTheThreshold) {
    std::uint64_t footprint = 100;
    int posted = 0;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        MemoryWarningMonitor::didReceiveMemoryWarningNotification,
        [&posted](const foundation::Notification&) { ++posted; });
    auto& monitor = MemoryWarningMonitor::shared();
    monitor.setFootprintProviderForTesting([&footprint] { return footprint; });
    // The footprint is compared with 1000 once per one-second step: advance(1.05) covers one poll
    // at 100, so no warning yet.
    monitor.start(1000, 1.0);
    advance(1.05);
    EXPECT_EQ(posted, 0);
    footprint = 1000; // at the threshold
    advance(1.0);
    advance(1.0); // still above: no second warning
    EXPECT_EQ(posted, 1);
    // Falling to 999, below the threshold, re-arms the monitor, so the rise to 5000 posts the
    // second warning.
    footprint = 999;
    advance(1.0);
    footprint = 5000;
    advance(1.0);
    EXPECT_EQ(posted, 2);
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
}

} // namespace
} // namespace quorbel::ui::testing
