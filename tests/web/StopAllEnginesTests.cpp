#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "tests/support/InertWebEngine.h"

using namespace quorbel;
using namespace quorbel::web;

namespace {

// An engine that loads nothing; its end runs the run loop, as the real engine's end may run code of other
// pages, and counts itself.
class LoopRunningEngine final : public quorbel::testing::InertWebEngine {
public:
    explicit LoopRunningEngine(int& alive) : alive_(alive) { ++alive_; }
    ~LoopRunningEngine() override {
        foundation::RunLoop::main().runUntilIdle();
        --alive_;
    }

private:
    int& alive_;
};

class StopAllEnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().resetForTesting();
        WebView::setEngineFactoryForTesting(
            [this](WebView&, int, int, float) { return std::make_unique<LoopRunningEngine>(aliveEngines_); });
    }
    void TearDown() override {
        views_.clear();
        WebView::setEngineFactoryForTesting(nullptr);
        foundation::RunLoop::main().resetForTesting();
    }
    std::shared_ptr<WebView> loadingView() {
        auto view = WebView::make({0, 0, 100, 100});
        EXPECT_TRUE(view->load("http://127.0.0.1:9/page"));
        return view;
    }

    int aliveEngines_ = 0;
    std::vector<std::shared_ptr<WebView>> views_;
};

TEST_F(StopAllEnginesTest, CopesWithViewsMadeAndLetGoWhileEnginesStop) {
    for (int i = 0; i < 4; ++i)
        views_.push_back(loadingView());
    std::vector<std::weak_ptr<WebView>> first(views_.begin(), views_.end());
    // While the first engine stops, the one holder of the views lets go of all of them (the stopping one
    // among them) and a new page starts loading.
    foundation::RunLoop::main().enqueue([this] {
        views_.clear();
        views_.push_back(loadingView());
    });
    ASSERT_EQ(aliveEngines_, 4);

    WebView::stopAllEngines();

    for (const auto& weak : first)
        EXPECT_TRUE(weak.expired());
    ASSERT_EQ(views_.size(), 1u);
    EXPECT_FALSE(views_[0]->isLoading());
    EXPECT_EQ(aliveEngines_, 0) << "an engine started meanwhile still runs";
}

} // namespace
