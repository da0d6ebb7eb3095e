#include "ExportTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/VideoGenerator.h"

#include <fstream>

namespace exporttest {
namespace {

// Quitting cancels a run mid-movie: when cancelAll returns no frame is drawn any more, the run's movie and
// still are gone, and the sheet hears nothing more of it.
TEST_F(ExportTest, CancellingStopsTheFramesRemovesTheFilesAndReportsNothing) {
    auto generator = ImageGenerator::make(editor_->host->canvas);
    auto writer = VideoGenerator::make(generator);
    auto delegate = std::make_shared<WriterDelegate>();
    writer->delegate = delegate;
    const std::string identifier = foundation::UUID().uuidString();
    std::ofstream(VideoGenerator::stillURL(identifier)) << "still";
    writer->generate(900, 30, identifier, true, 720, 1280);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->progresses > 0; }, 60.0));
    ASSERT_EQ(delegate->finishes, 0) << "the run must still be writing";

    VideoGenerator::cancelAll();
    const auto framesAtCancel = generator->frameCounter;
    EXPECT_FALSE(std::filesystem::exists(VideoGenerator::movieURL(identifier)));
    EXPECT_FALSE(std::filesystem::exists(VideoGenerator::stillURL(identifier)));
    const int progressesAtCancel = delegate->progresses;
    foundation::RunLoop::main().runUntil([] { return false; }, 1.0);
    drain();
    EXPECT_EQ(generator->frameCounter, framesAtCancel);
    EXPECT_LT(framesAtCancel, 900);
    EXPECT_EQ(delegate->progresses, progressesAtCancel);
    EXPECT_EQ(delegate->finishes, 0);
    EXPECT_TRUE(temporaryExports().empty());
}

} // namespace
} // namespace exporttest
