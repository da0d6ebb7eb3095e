#pragma once

// The help desk over an empty screen in a headless window, writing its services' log into a home of the
// test's own.
#include <cstdlib>
#include <memory>

#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/ui/ViewController.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/ui/GpuUiTestSupport.h"

namespace apptest {

class HelpDeskTest : public quorbel::ui::testing::GpuUiTest {
protected:
    // A window of `windowSize` points at two pixels a point.
    explicit HelpDeskTest(quorbel::ui::Size windowSize) : windowSize_(windowSize) {}

    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        setenv("QUORBEL_SERVICES_LOG", (home.path() / "services").c_str(), 1);
        quorbel::services::helpdesk::HelpDeskCore::resetForTesting();
        openHeadlessWindow(windowSize_, 2);
        host = std::make_shared<quorbel::ui::ViewController>();
        window_->setRootViewController(host);
        window_->makeKeyAndVisible();
        drain();
    }
    void TearDown() override {
        unsetenv("QUORBEL_SERVICES_LOG");
        quorbel::services::helpdesk::HelpDeskCore::resetForTesting();
        GpuUiTest::TearDown();
    }

    modeltest::TempHome home;
    std::shared_ptr<quorbel::ui::ViewController> host;

private:
    quorbel::ui::Size windowSize_;
};

} // namespace apptest
