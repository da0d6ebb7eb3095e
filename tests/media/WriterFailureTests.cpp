/*
 * Drives AssetWriter, its input and its pixel-buffer adaptor by hand into failure paths: files
 * that cannot be created, misused frames, finishing with no frames, frames before start, a disk
 * refusing data, and cancellation. Each test expects the writer to end failed or cancelled,
 * usually with a specific MediaError code. Further appends must be refused, finishWriting must
 * still call back, and a partly written file must be gone. Most tests build a writer through
 * makeWriter. The disk test instead runs writeMovie under a temporary file-size limit.
 */
#include "MovieTestSupport.h"

#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sys/resource.h>

namespace quorbel::media {
namespace {

using namespace testing;

// Keeps the three objects of one writer together, so none is released while a test still uses
// them.
struct Writer {
    std::shared_ptr<AssetWriter> writer;
    std::shared_ptr<AssetWriterInput> input;
    std::shared_ptr<AssetWriterInputPixelBufferAdaptor> adaptor;
};

// The adaptor is made from the input, and the input is added before any startWriting call. The
// default 64x48 matches the frames the tests append.
Writer makeWriter(const std::filesystem::path& path, int width = 64, int height = 48) {
    Writer w;
    w.writer = AssetWriter::make(path, AVFileTypeQuickTimeMovie);
    w.input =
        AssetWriterInput::make(MediaType::video, VideoOutputSettings{AVVideoCodecTypeH264, width, height});
    w.adaptor = AssetWriterInputPixelBufferAdaptor::make(w.input);
    w.writer->addInput(w.input);
    return w;
}

// A fresh BGRA buffer holding the test picture for index, so every index gives a distinct frame.
std::shared_ptr<PixelBuffer> frame(int width, int height, int index) {
    auto buffer = PixelBuffer::create(width, height, kCVPixelFormatType_32BGRA);
    fillFrame(*buffer, index);
    return buffer;
}

// Finishing always calls back, whatever state the writer is in.
bool finishCallsBack(AssetWriter& writer) {
    // The promise is shared into the callback, so it stays alive on whichever thread calls back.
    // The 30 s wait turns a missing callback into a false result instead of a hang.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    writer.finishWriting([done] { done->set_value(); });
    return future.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(MediaWriterFailure, FileThatCannotBeCreatedFailsAtStart) {
    const auto folder = outputPath("failure-start");
    std::filesystem::create_directories(folder);
    // plain-file is a regular file, so a path that uses it as a folder cannot be created.
    std::ofstream(folder / "plain-file") << "x";
    // existing.mov must keep its content: starting a writer on it has to fail with fileExists
    // without touching the file.
    std::ofstream(folder / "existing.mov") << "keep me";
    const struct {
        std::filesystem::path path;
        MediaError::Code code;
    } cases[] = {
        {folder / "missing-folder" / "movie.mov", MediaError::Code::cannotCreateFile},
        {folder / "plain-file" / "movie.mov", MediaError::Code::cannotCreateFile},
        {folder / "existing.mov", MediaError::Code::fileExists},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Writer w = makeWriter(c.path);
        EXPECT_FALSE(w.writer->startWriting());
        EXPECT_EQ(w.writer->status(), AssetWriter::Status::failed);
        ASSERT_TRUE(w.writer->error());
        EXPECT_EQ(w.writer->error()->code, c.code);
        EXPECT_FALSE(w.writer->error()->localizedDescription.empty());
        // After a failed start the input never asks for data and appends are refused.
        EXPECT_FALSE(w.input->isReadyForMoreMediaData());
        EXPECT_FALSE(w.adaptor->appendPixelBuffer(frame(64, 48, 0), kCMTimeZero));
        EXPECT_TRUE(finishCallsBack(*w.writer));
    }
    std::ifstream existing(folder / "existing.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(existing), {}), "keep me");
}

TEST(MediaWriterFailure, MisusedFramesFailTheWriterAndRemoveTheFile) {
    const struct {
        const char* name;
        std::function<bool(Writer&)> badAppend; // after two good frames at 0 and 1/30 s
        MediaError::Code code;
    } cases[] = {
        {"after-finish",
         [](Writer& w) {
             w.input->markAsFinished();
             // Appending after markAsFinished is misuse of the call order rather than bad data,
             // hence operationNotAllowed.
             return w.adaptor->appendPixelBuffer(frame(64, 48, 2), CMTimeMake(2, 30));
         },
         MediaError::Code::operationNotAllowed},
        {"wrong-size",
         [](Writer& w) { return w.adaptor->appendPixelBuffer(frame(32, 48, 2), CMTimeMake(2, 30)); },
         MediaError::Code::invalidMediaData},
        {"time-going-back",
         [](Writer& w) { return w.adaptor->appendPixelBuffer(frame(64, 48, 2), CMTimeMake(1, 60)); },
         MediaError::Code::invalidMediaData},
    };
    // Each bad append follows two good frames. It is either made after finishing
    // (operationNotAllowed), a 32-wide frame into a 64-wide input, or a time of 1/60 s, earlier
    // than the frame already at 1/30 s (both invalidMediaData).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = outputPath(std::string("misuse-") + c.name + ".mov");
        Writer w = makeWriter(path);
        ASSERT_TRUE(w.writer->startWriting());
        w.writer->startSession(kCMTimeZero);
        // The good frames first make the failure happen mid-movie, after data has reached the
        // writer.
        ASSERT_TRUE(w.adaptor->appendPixelBuffer(frame(64, 48, 0), kCMTimeZero));
        ASSERT_TRUE(w.adaptor->appendPixelBuffer(frame(64, 48, 1), CMTimeMake(1, 30)));
        EXPECT_FALSE(c.badAppend(w));
        EXPECT_EQ(w.writer->status(), AssetWriter::Status::failed);
        ASSERT_TRUE(w.writer->error());
        EXPECT_EQ(w.writer->error()->code, c.code);
        EXPECT_TRUE(finishCallsBack(*w.writer));
        // Finishing a failed writer calls back but leaves the status failed, never completed.
        EXPECT_EQ(w.writer->status(), AssetWriter::Status::failed);
        // The partial file is removed by the failure.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(MediaWriterFailure, FinishingWithoutFramesFailsAndRemovesTheFile) {
    const auto path = outputPath("no-frames.mov");
    Writer w = makeWriter(path);
    ASSERT_TRUE(w.writer->startWriting());
    w.writer->startSession(kCMTimeZero);
    // With no frames appended, finish still calls back but fails with operationNotAllowed.
    EXPECT_TRUE(finishCallsBack(*w.writer));
    EXPECT_EQ(w.writer->status(), AssetWriter::Status::failed);
    ASSERT_TRUE(w.writer->error());
    EXPECT_EQ(w.writer->error()->code, MediaError::Code::operationNotAllowed);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MediaWriterFailure, FramesBeforeTheSessionOrWritingAreRefused) {
    Writer notStarted = makeWriter(outputPath("not-started.mov"));
    // Before startWriting, appends are refused.
    EXPECT_FALSE(notStarted.adaptor->appendPixelBuffer(frame(64, 48, 0), kCMTimeZero));
    EXPECT_TRUE(finishCallsBack(*notStarted.writer)); // finishing before starting fails, but calls back
    EXPECT_EQ(notStarted.writer->status(), AssetWriter::Status::failed);

    Writer noSession = makeWriter(outputPath("no-session.mov"));
    ASSERT_TRUE(noSession.writer->startWriting());
    // After startWriting but without startSession, the append is refused and the writer records
    // operationNotAllowed.
    EXPECT_FALSE(noSession.adaptor->appendPixelBuffer(frame(64, 48, 0), kCMTimeZero));
    EXPECT_EQ(noSession.writer->error()->code, MediaError::Code::operationNotAllowed);
    EXPECT_TRUE(finishCallsBack(*noSession.writer));
}

// The disk refusing data in the middle of a movie (here: a file size limit) ends the run with an error:
// the frame loop is called once more, sees the failure and finishes; nothing hangs.
TEST(MediaWriterFailure, DiskRefusingDataMidMovieEndsWithAnErrorInsteadOfHanging) {
    // Scope guard: lowers the soft file-size limit to 20000 bytes and restores the saved limits on
    // exit, so later tests write normally.
    struct LimitFileSize {
        rlimit saved{};
        LimitFileSize() {
            // Ignoring SIGXFSZ makes a write past the limit fail with an error, instead of the
            // signal's default action, which ends the process.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limited = saved;
            // Only the soft limit changes, which also lets the destructor restore it. 150 frames
            // at 160x160 are expected to grow past 20000 bytes partway through.
            limited.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~LimitFileSize() { setrlimit(RLIMIT_FSIZE, &saved); }
    };
    MovieRequest request;
    request.path = outputPath("disk-full.mov");
    request.width = 160;
    request.height = 160;
    request.frameCount = 150;
    MovieResult result;
    {
        // The limit lives only while writeMovie runs, and the checks after the block run with the
        // saved limits.
        LimitFileSize limit;
        result = writeMovie(request);
    }
    EXPECT_TRUE(result.completionCalled);
    EXPECT_EQ(result.status, AssetWriter::Status::failed);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, MediaError::Code::writeFailed);
    EXPECT_FALSE(std::filesystem::exists(request.path));
}

TEST(MediaWriterFailure, CancellingRemovesThePartialFile) {
    const auto path = outputPath("cancelled.mov");
    Writer w = makeWriter(path);
    ASSERT_TRUE(w.writer->startWriting());
    w.writer->startSession(kCMTimeZero);
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(w.adaptor->appendPixelBuffer(frame(64, 48, n), CMTimeMake(n, 30)));
    // Cancelling after five frames sets the status to cancelled and deletes the partial file
    // before the call returns, as the next two checks require.
    w.writer->cancelWriting();
    EXPECT_EQ(w.writer->status(), AssetWriter::Status::cancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A cancelled writer still refuses frames and still calls back on finish.
    EXPECT_FALSE(w.adaptor->appendPixelBuffer(frame(64, 48, 5), CMTimeMake(5, 30)));
    EXPECT_TRUE(finishCallsBack(*w.writer));
}

} // namespace
} // namespace quorbel::media
