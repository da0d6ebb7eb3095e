#include "ExportTestSupport.h"

#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/VideoGenerator.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace exporttest {
namespace {

// Every way an export can fail ends with an alert and an idle sheet that takes touches, the idle timer back
// on, no file left in the temporary folder or half-placed in the library, and the counters as they should
// be: an export that started counts as attempted; only a movie the writer finished counts as complete.
class ExportFailures : public ExportTest {
protected:
    void expectCleanEnd(const std::string& title, std::int64_t attempts, std::int64_t completes) {
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([this] { return presentedAlert() != nullptr; }, 180.0))
            << "no alert";
        ASSERT_TRUE(waitForExport());
        auto alert = presentedAlert();
        EXPECT_EQ(alert->title, title);
        if (title == "Error") {
            ASSERT_TRUE(alert->message);
            EXPECT_EQ(alert->message->rfind("Error saving. Reason: ", 0), 0u) << *alert->message;
            EXPECT_GT(alert->message->size(), std::string("Error saving. Reason: ").size());
        }
        EXPECT_TRUE(sheet_->view()->isUserInteractionEnabled());
        EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
        EXPECT_TRUE(temporaryExports().empty());
        EXPECT_TRUE(libraryFiles().empty());
        EXPECT_EQ(counter(ExportViewController::kSaveAttemptCountKey), attempts);
        EXPECT_EQ(counter(ExportViewController::kSaveCompleteCountKey), completes);
    }
    void grantAccess() {
        library_->requestAuthorization([](photos::AuthorizationStatus) {});
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [this] { return library_->authorizationStatus() == photos::AuthorizationStatus::authorized; },
            60.0));
    }
};

TEST_F(ExportFailures, WriterThatCannotBeCreated) {
    grantAccess();
    // The temporary folder is a file: no movie can be created there (permissions would not stop root).
    const auto temporary = foundation::paths::temporaryDirectory();
    std::filesystem::remove_all(temporary);
    std::ofstream(temporary) << "x";
    pressSave();
    expectCleanEnd("Error", 1, 0);
}

TEST_F(ExportFailures, DiskRefusingDataMidMovie) {
    grantAccess();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 6000;
    setrlimit(RLIMIT_FSIZE, &limited);
    pressSave();
    const bool ended =
        foundation::RunLoop::main().runUntil([this] { return presentedAlert() != nullptr; }, 180.0);
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(ended);
    expectCleanEnd("Error", 1, 0);
}

// The library cannot take the files (its folder cannot be made): the movie was finished, so the export
// counts as complete, and the library's reason is shown.
TEST_F(ExportFailures, LibraryFolderThatCannotBeMade) {
    grantAccess();
    const auto blocker = home_.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    library_->setFolder(blocker / "Quorbel");
    chooseLivePhoto();
    pressSave();
    expectCleanEnd("Error", 1, 1);
}

TEST_F(ExportFailures, RefusedAuthorisationExportsNothing) {
    library_->setAuthorizationPrompt([](std::function<void(bool)> answer) { answer(false); });
    pressSave();
    expectCleanEnd("Photos", 0, 0);
    EXPECT_EQ(library_->authorizationStatus(), photos::AuthorizationStatus::denied);
}

} // namespace
} // namespace exporttest

namespace exporttest {
namespace {

// Once the canvas is gone no frame can be drawn: the movie is still complete, every frame opaque black.
TEST_F(ExportFailures, FramesThatCannotBeRenderedAreWrittenBlack) {
    auto generator = ImageGenerator::make(editor_->host->canvas);
    editor_->host->view()->removeFromSuperview(); // the editor closes: host, canvas and nodes go
    editor_->host->removeFromParent();
    editor_->host.reset();
    ASSERT_FALSE(generator->canvas.lock());
    auto writer = VideoGenerator::make(generator);
    auto delegate = std::make_shared<WriterDelegate>();
    writer->delegate = delegate;
    writer->generate(30, 30, "black-frames", false, 32, 48);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->finishes > 0; }, 60.0));
    drain();
    EXPECT_EQ(delegate->finishes, 1);
    EXPECT_FALSE(delegate->error);
    const auto movie = VideoGenerator::movieURL("black-frames");
    const auto frames = media::testing::decodeFrames(movie, 32, 48);
    ASSERT_EQ(frames.size(), 30u);
    int brightest = 0;
    for (const auto& frame : frames)
        for (std::size_t i = 0; i < frame.size(); i += 4)
            brightest = std::max({brightest, int(frame[i]), int(frame[i + 1]), int(frame[i + 2])});
    EXPECT_LE(brightest, 3);
    std::filesystem::remove(movie);
}

// The first frames start drawing before the writer starts; a writer that cannot start (its file is taken)
// leaves none of them queued, so the next movie from the same frames starts clean.
TEST_F(ExportFailures, AWriterThatCannotStartLeavesNoFrameDrawing) {
    auto generator = ImageGenerator::make(editor_->host->canvas);
    auto writer = VideoGenerator::make(generator);
    auto delegate = std::make_shared<WriterDelegate>();
    writer->delegate = delegate;
    const auto taken = VideoGenerator::movieURL("taken");
    std::ofstream(taken) << "not a movie";
    writer->generate(30, 30, "taken", false, 32, 48);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->finishes > 0; }, 60.0));
    EXPECT_TRUE(delegate->error);
    EXPECT_EQ(generator->pendingFrames(), 0u);
    std::filesystem::remove(taken);
}

} // namespace
} // namespace exporttest
