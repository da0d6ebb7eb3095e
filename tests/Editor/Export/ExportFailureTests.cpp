#include "ExportTestSupport.h"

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
            10.0));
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
