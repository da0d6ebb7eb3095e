// A scroll view at rest keeps its offset where its content reaches when its bounds, content size or inset
// change, and leaves a finger's drag and a scrolling animation their offsets until they end.
#include <gtest/gtest.h>

#include "../UiTestSupport.h"
#include "platform/ui/scroll/ScrollView.h"

namespace quorbel::ui {
namespace {

// Each test gets a 200 by 300 scroll view in the test window, so content 1000 tall can be scrolled
// down to an offset of 700.
class ScrollOffsetWithinContentTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scroll_ = std::make_shared<ScrollView>(Rect{0, 0, 200, 300});
        window_->addSubview(scroll_);
    }
    // Three hundred frames of a sixtieth of a second run the clock five seconds, long enough for a
    // bounce back or an animation to finish.
    void settle() {
        for (int frame = 0; frame < 300; ++frame)
            advance(1.0 / 60);
    }
    std::shared_ptr<ScrollView> scroll_;
};

// Each expectation is the largest offset, content size plus bottom inset minus the view's size,
// kept no lower than minus the top inset: 1000 + 30 − 300 gives 730, 400 + 30 − 300 gives 130, and
// 100 + 30 − 300 gives −170, which stops at −20.
TEST_F(ScrollOffsetWithinContentTest, AResizeOrAShorterContentBringsTheOffsetBackWithinTheContent) {
    struct Case {
        const char* name;
        Size content;
        EdgeInsets inset;
        Point offset;
        void (*change)(ScrollView&);
        Point expected;
    };
    const Size tall{200, 1000};
    const EdgeInsets insets{20, 0, 30, 0};
    const Case cases[] = {
        {"a taller view",
         tall,
         {},
         {0, 700},
         [](ScrollView& s) {
             s.setFrame({0, 0, 200, 500});
         },
         {0, 500}},
        {"a shorter content",
         tall,
         {},
         {0, 700},
         [](ScrollView& s) {
             s.setContentSize({200, 800});
         },
         {0, 500}},
        {"a content that fits",
         tall,
         {},
         {0, 700},
         [](ScrollView& s) {
             s.setContentSize({200, 200});
         },
         {0, 0}},
        {"a shorter content between insets",
         tall,
         insets,
         {0, 730},
         [](ScrollView& s) {
             s.setContentSize({200, 400});
         },
         {0, 130}},
        {"a content that fits between insets",
         tall,
         insets,
         {0, 730},
         [](ScrollView& s) {
             s.setContentSize({200, 100});
         },
         {0, -20}},
        {"a smaller inset", tall, insets, {0, 730}, [](ScrollView& s) { s.setContentInset({}); }, {0, 700}},
        {"a wider view",
         {1000, 300},
         {},
         {800, 0},
         [](ScrollView& s) {
             s.setFrame({0, 0, 400, 300});
         },
         {600, 0}},
        {"an offset still within the content",
         tall,
         {},
         {0, 300},
         [](ScrollView& s) {
             s.setFrame({0, 0, 200, 500});
         },
         {0, 300}},
    };
    // One scroll view serves every case, so each first puts frame, content and inset back and lays
    // them out before the starting offset is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll_->setFrame({0, 0, 200, 300});
        scroll_->setContentSize(c.content);
        scroll_->setContentInset(c.inset);
        window_->layoutIfNeeded();
        scroll_->setContentOffset(c.offset);
        c.change(*scroll_);
        window_->layoutIfNeeded();
        EXPECT_EQ(scroll_->contentOffset(), c.expected);
    }
}

// A finger drawn up 100 points takes the offset past 600; shrinking the content to 700 moves the
// largest offset to 400, but the finger's offset stands while it is down.
TEST_F(ScrollOffsetWithinContentTest, AFingersDragKeepsItsOffsetAndTheContentComesBackWhenItLifts) {
    scroll_->setContentSize({200, 1000});
    window_->layoutIfNeeded();
    scroll_->setContentOffset({0, 600});
    touch(1, TouchPhase::began, {100, 250});
    for (int step = 1; step <= 10; ++step) {
        advance(0.01);
        touch(1, TouchPhase::moved, {100, 250.0 - 10 * step});
    }
    ASSERT_TRUE(scroll_->isDragging());
    const Point underFinger = scroll_->contentOffset();
    ASSERT_GT(underFinger.y, 600);
    scroll_->setContentSize({200, 700});
    window_->layoutIfNeeded();
    EXPECT_EQ(scroll_->contentOffset(), underFinger);
    // The pause and a move to where the finger already is make it lift at rest, so there is no
    // fling and settling brings the offset to 700 − 300 = 400.
    advance(0.3);
    touch(1, TouchPhase::moved, {100, 150});
    touch(1, TouchPhase::ended, {100, 150});
    settle();
    EXPECT_EQ(scroll_->contentOffset(), (Point{0, 400}));
}

// An animated move to 700 is overtaken by content 800 tall, whose largest offset is 500; the
// offset is read before the layout so the layout is seen to leave it alone.
TEST_F(ScrollOffsetWithinContentTest, AScrollingAnimationRunsOnAndEndsWithinTheContent) {
    scroll_->setContentSize({200, 1000});
    window_->layoutIfNeeded();
    scroll_->setContentOffset({0, 700}, true);
    advance(0.1);
    scroll_->setContentSize({200, 800});
    const Point midway = scroll_->contentOffset();
    window_->layoutIfNeeded();
    EXPECT_EQ(scroll_->contentOffset(), midway);
    advance(0.05);
    EXPECT_GT(scroll_->contentOffset().y, midway.y) << "the animation goes on";
    settle();
    EXPECT_EQ(scroll_->contentOffset(), (Point{0, 500}));
}

} // namespace
} // namespace quorbel::ui
