/*
 * Tests the share sheet's behaviour. It checks which activities it offers after exclusions and
 * link checks, and that opening a link waits until the sheet has gone and then goes through
 * URLOpener. It also checks that copying joins the items with newlines on the clipboard, and that
 * the completion handler reports either the chosen activity or a cancel. The fixture swaps
 * URLOpener's handler for one that records each link. URLOpener's own rules for which links may
 * open are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "platform/ui/containers/ActivityViewController.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/containers/URLOpener.h"

namespace quorbel::ui {
namespace {

class ActivityTest : public testing::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The handler answers true so every open counts as a success, and it records the link so
        // tests can see what would have been handed on.
        URLOpener::setHandlerForTesting([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // The handler captures `this`, so it is cleared here before the fixture and its opened_ go
        // away.
        URLOpener::setHandlerForTesting(nullptr);
        ContainerTest::TearDown();
    }
    std::vector<std::string> opened_;
};

TEST_F(ActivityTest, CopyPutsTheLinkOnTheClipboardAndOpenGoesThroughTheOpener) {
    auto sheet = ActivityViewController::make({ActivityURL{"https://example.org/app/id123"}});
    // Excluding these two leaves copy and openInBrowser, in that order, as the next expectation
    // checks.
    sheet->excludedActivityTypes = {ActivityType::airDrop, ActivityType::addToReadingList};
    EXPECT_EQ(sheet->availableActivityTypes(),
              (std::vector<std::string>{ActivityType::copyToPasteboard, ActivityType::openInBrowser}));
    std::vector<std::string> reports;
    // Each completion is logged as "<type or none> done|not done", for example "openInBrowser
    // done".
    sheet->completionWithItemsHandler = [&](std::optional<std::string> type, bool completed) {
        reports.push_back(type.value_or("none") + (completed ? " done" : " not done"));
    };
    root_->present(sheet, true);
    advance(0.5);
    tap(sheet->buttonForActivity(ActivityType::openInBrowser));
    // The open waits for the dismissal to finish, and the next half second of advance lets that
    // happen.
    EXPECT_TRUE(opened_.empty()); // only after the sheet is gone
    advance(0.5);
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/app/id123"}));

    auto again =
        ActivityViewController::make({std::string("Look at this"), ActivityURL{"https://example.org/x"}});
    // This sheet is never presented, and performActivity runs the copy on it directly.
    EXPECT_TRUE(again->performActivity(ActivityType::copyToPasteboard));
    // The string item and the link are joined by a newline, in the order the items were given.
    EXPECT_EQ(Clipboard::string(), "Look at this\nhttps://example.org/x");
    // The second sheet has no handler, so only the first sheet's report is here.
    EXPECT_EQ(reports, (std::vector<std::string>{"openInBrowser done"}));
}

TEST_F(ActivityTest, CancelReportsNothingDoneAndUnsafeLinksAreNeverOffered) {
    // This link fails URLOpener::isOpenable, so only copy is offered and openInBrowser is refused
    // outright.
    auto sheet = ActivityViewController::make({ActivityURL{"javascript:alert(1)"}});
    EXPECT_EQ(sheet->availableActivityTypes(), (std::vector<std::string>{ActivityType::copyToPasteboard}));
    EXPECT_FALSE(sheet->performActivity(ActivityType::openInBrowser));
    bool cancelled = false;
    sheet->completionWithItemsHandler = [&](std::optional<std::string> type, bool completed) {
        // A cancel is reported with no type and completed false.
        cancelled = !type && !completed;
    };
    root_->present(sheet, false);
    layoutAndDrain();
    tap(sheet->cancelButton());
    advance(0.5);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(opened_.empty());
}

// Only http, https and mailto links open, with the scheme in any case; other schemes, spaces,
// newlines, a bare scheme, an empty string and leading text are all refused.
TEST(URLOpenerTest, OnlyWholeWebAndMailLinksOpen) {
    struct Case {
        const char* url;
        bool openable;
    };
    for (const Case& c : {Case{"https://example.org/@user", true}, Case{"HTTP://EXAMPLE.ORG", true},
                          Case{"mailto:help@example.org", true}, Case{"javascript:alert(1)", false},
                          Case{"file:///etc/passwd", false}, Case{"https://a b", false},
                          Case{"https://x\n--help", false}, Case{"https:", false}, Case{"", false},
                          Case{"-e https://x", false}, Case{"instagram://user?username=x", false}}) {
        EXPECT_EQ(URLOpener::isOpenable(c.url), c.openable) << c.url;
    }
    std::vector<std::string> seen;
    URLOpener::setHandlerForTesting([&](const std::string& url) {
        seen.push_back(url);
        return true;
    });
    // open checks the link before calling the handler, so the refused link never shows up in
    // `seen`.
    EXPECT_FALSE(URLOpener::open("file:///etc/passwd"));
    EXPECT_TRUE(URLOpener::open("https://example.org"));
    // Cleared before the check below, since the handler holds `seen` by reference.
    URLOpener::setHandlerForTesting(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.org"}));
}

} // namespace
} // namespace quorbel::ui
