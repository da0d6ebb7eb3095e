/*
 * Checks the export rules that need no window or GPU: the percentage text shown while rendering,
 * the frame count and analytics name of each format, the size text sent with analytics, the time
 * each frame shows and which rating prompt follows a given save count.
 */
#include "Editor/Export/ExportFormat.h"
#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/RatePromptRule.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ExportRules, ProgressTextShowsTheIntegerPartOfThePercentage) {
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "0%"},          {1.0f / 150, "0%"}, {2.0f / 150, "1%"}, {0.999f, "99%"},
        {149.0f / 150, "99%"}, {0.5f, "50%"},      {1.0f, "100%"}};
    for (const auto& [progress, text] : cases)
        EXPECT_EQ(exportProgressText(progress), text) << progress;
}

TEST(ExportRules, DurationsGiveThirtyFramesPerSecondAndLivePhotosFiveSeconds) {
    // Every video length is thirty frames per second, so 5 s gives 150 frames and 20 s gives 600.
    const std::vector<std::pair<float, std::int64_t>> videos = {{5, 150}, {10, 300}, {15, 450}, {20, 600}};
    for (const auto& [seconds, frames] : videos) {
        EXPECT_EQ(ExportFormat::video(seconds).frameCount(), frames);
        EXPECT_STREQ(ExportFormat::video(seconds).analyticsName(), "video");
    }
    EXPECT_EQ(ExportFormat::liveWallpaper().frameCount(), 150);
    EXPECT_EQ(ExportFormat::liveWallpaper().duration, 5.0f);
    EXPECT_STREQ(ExportFormat::liveWallpaper().analyticsName(), "live photo");
}

// Each side is printed with one decimal inside parentheses, so a whole 1080 becomes "1080.0".
TEST(ExportRules, SizeReadsLikeThePlatformsDebugText) {
    EXPECT_EQ(sizeDescription(1080, 1920), "(1080.0, 1920.0)");
    EXPECT_EQ(sizeDescription(1125.5, 0.1), "(1125.5, 0.1)");
}

// Frame n shows the animation at n × 0.033333335 s (1/30 in single precision).
TEST(ExportRules, FrameTimesCountInThirtiethsOfASecond) {
    EXPECT_EQ(ImageGenerator::frameTime(0), 0.0f);
    EXPECT_NEAR(ImageGenerator::frameTime(75), 2.50000024f, 1e-6);
    EXPECT_NEAR(ImageGenerator::frameTime(150), 5.00000048f, 1e-6);
}

// Counts 1 to 100 are checked one by one: milestones 10, 15, 25, 50, 75 and 100 ask for the rating
// prompt only while the closed flag is false, while counts 3 and 6 ask for the system review
// whatever the flag.
TEST(ExportRules, RatePromptFollowsTheCountAndTheClosedFlag) {
    for (std::int64_t count = 1; count <= 100; ++count) {
        SCOPED_TRACE(count);
        const bool milestone =
            count == 10 || count == 15 || count == 25 || count == 50 || count == 75 || count == 100;
        const bool review = count == 3 || count == 6;
        const auto expectedOpen = milestone ? RatePromptAction::ratePrompt
                                  : review  ? RatePromptAction::systemReview
                                            : RatePromptAction::none;
        EXPECT_EQ(ratePromptAction(count, false), expectedOpen);
        EXPECT_EQ(ratePromptAction(count, true),
                  review ? RatePromptAction::systemReview : RatePromptAction::none);
    }
}

} // namespace
