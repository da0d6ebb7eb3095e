#pragma once

#include <memory>

#include "../UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"

namespace quorbel::ui::testing {

// A window with a root controller to present from.
class ContainerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        showRoot();
    }
    // A fresh window of `size` points with a fresh root in place of the test's.
    void openWindow(Size size, double scale = 1) {
        root_.reset();
        openHeadlessWindow(size, scale);
        showRoot();
    }
    // Taps the middle of a view as a finger would.
    void tap(const std::shared_ptr<View>& view) {
        ASSERT_TRUE(view);
        Point p = view->convert(view->bounds().center(), static_cast<const View*>(nullptr));
        tapAt(p);
    }
    void tapAt(Point p) {
        touch(7, TouchPhase::began, p);
        advance(0.05);
        touch(7, TouchPhase::ended, p);
    }
    void layoutAndDrain() {
        window_->layoutIfNeeded();
        drain();
        window_->layoutIfNeeded();
    }
    std::shared_ptr<ViewController> root_;

private:
    void showRoot() {
        root_ = std::make_shared<ViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        drain();
    }
};

} // namespace quorbel::ui::testing
