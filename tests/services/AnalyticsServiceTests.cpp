/*
 * Checks the analytics service, the store review controller and the help desk entry point.
 * Analytics events and review requests must land in their log files as one JSON object per line,
 * with typed parameters, and the analytics key must never be written. The help desk entry must
 * report whether a handler was installed. SetUp and TearDown both reset the shared analytics
 * service and review controller, so counts and log lines begin empty in every test.
 */
#include "platform/services/AnalyticsService.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/StoreReviewController.h"

#include "../foundation/TemporaryHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorbel::services {
namespace {

// Parses each line as its own JSON document. A line that is not JSON makes parse throw, which
// fails the test.
std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Reads the raw bytes, so the key is searched for anywhere in the file, not only in parsed values.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsService::shared().resetForTesting();
        StoreReviewController::resetForTesting();
    }
    void TearDown() override {
        AnalyticsService::shared().resetForTesting();
        StoreReviewController::resetForTesting();
    }
    foundation::testing::TemporaryHome home_;
};

TEST_F(ServicesTest, EventsLandAsJsonLinesWithTypedParametersAndTheKeyIsNeverWritten) {
    auto& analytics = AnalyticsService::shared();
    const std::string key = "K7Q2M9X4B1R8T5W3Z6Y0";
    // Starting the session writes the first line, which is why two events give three lines.
    analytics.startSession(key, {.crashReporting = true});
    analytics.logEvent(
        "Export Done",
        {{"format", std::string("video")}, {"size", std::string("(1080.0, 1920.0)")}, {"duration", 20.0}});
    analytics.logEvent("Opened");

    EXPECT_EQ(analytics.logFile().parent_path().filename(), "support");
    const auto lines = readLines(analytics.logFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["type"], "session");
    EXPECT_EQ(lines[0]["crashReporting"], true);
    EXPECT_EQ(lines[1]["name"], "Export Done");
    EXPECT_EQ(lines[1]["parameters"]["format"], "video");
    EXPECT_EQ(lines[1]["parameters"]["size"], "(1080.0, 1920.0)");
    // The duration must stay a floating-point JSON number, while the size, though it looks
    // numeric, stays the string it was given.
    EXPECT_TRUE(lines[1]["parameters"]["duration"].is_number_float());
    EXPECT_EQ(lines[1]["parameters"]["duration"].get<double>(), 20.0);
    EXPECT_TRUE(lines[2]["parameters"].empty());
    EXPECT_EQ(readAll(analytics.logFile()).find(key), std::string::npos);
    EXPECT_TRUE(analytics.hasSession());
}

TEST_F(ServicesTest, ReviewRequestsAreCountedAndRecorded) {
    StoreReviewController::requestReview();
    StoreReviewController::requestReview();
    // Each request both raises the count and appends one line to the review log.
    EXPECT_EQ(StoreReviewController::requestCount(), 2u);
    const auto lines = readLines(StoreReviewController::logFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["type"], "requestReview");
}

TEST_F(ServicesTest, HelpDeskEntryReachesTheInstalledFlowOrReportsThatThereIsNone) {
    // With no handler installed, present returns false. Once a handler is set, present forwards
    // the subject to it and returns true.
    HelpDeskEntry::setHandler(nullptr);
    EXPECT_FALSE(HelpDeskEntry::present(nullptr, "Meh"));
    std::string subject;
    HelpDeskEntry::setHandler([&subject](const auto&, const std::string& s) { subject = s; });
    EXPECT_TRUE(HelpDeskEntry::present(nullptr, "Meh"));
    EXPECT_EQ(subject, "Meh");
    // The handler is cleared again so that later tests do not call a lambda that captures this
    // test's local subject.
    HelpDeskEntry::setHandler(nullptr);
}

} // namespace
} // namespace quorbel::services
