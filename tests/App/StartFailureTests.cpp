// Starts that cannot go on: what a store that cannot be opened and a window that cannot be opened say, and
// that a desktop start without its window ends instead of running windowless.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "App/AppDelegate.h"
#include "App/StartRefusal.h"
#include "AppTestSupport.h"
#include "Model/StoreFailure.h"
#include "ProcessTree.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/SDLHost.h"
#include "tests/Model/ModelTestSupport.h"

// Last: its X11 macros would clash with names in the headers above.
#include "AppStartTest.h"

using namespace quorbel;

namespace {

// A store error shaped as the SQLite store reports one.
store::StoreError sqliteError(store::StoreError::Code code, int sqliteCode, const std::string& message,
                              const std::filesystem::path& file = "/h/support/Projects.sqlite") {
    return {code,
            "The operation couldn't be completed.",
            {{"NSSQLiteErrorDomain", std::to_string(sqliteCode)},
             {"reason", "\"" + message + "\""},
             {"NSFilePath", "\"" + file.string() + "\""}}};
}

TEST(StoreFailure, NamesAFullDiskOrAFolderThatCannotBeWrittenRatherThanTheStore) {
    using Code = store::StoreError::Code;
    // Folders that may and may not be written by an ordinary user; root may write in both, so its checks
    // are made as the user "nobody" (see below).
    modeltest::TempHome home;
    const auto writable = home.path() / "writable";
    const auto unwritable = home.path() / "unwritable";
    std::filesystem::create_directories(writable);
    std::filesystem::create_directories(unwritable);
    std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(writable, std::filesystem::perms(0777));
    std::filesystem::permissions(unwritable, std::filesystem::perms(0555));

    const store::StoreError incompatible{
        Code::incompatibleVersion,
        "The model used to open the store is incompatible with the one used to create the store.",
        {{"storeVersion", "9"}, {"modelVersion", "3"}}};
    const std::string file = "the projects file /h/support/Projects.sqlite";
    const std::string readOnly = "attempt to write a readonly database";
    const struct {
        const char* name;
        store::StoreError error;
        bool noRoomLeft;
        std::string start;
        std::string save;
    } cases[] = {
        {"full", sqliteError(Code::saveFailed, 13, "database or disk is full"), false,
         "the disk is full: there is no room to store projects in /h/support",
         "the disk is full (database or disk is full)"},
        {"I/O error on a full disk", sqliteError(Code::cannotOpen, 778, "disk I/O error"), true,
         "the disk is full: there is no room to store projects in /h/support",
         "the disk is full (disk I/O error)"},
        // The folder does not exist: neither it nor the disk is to blame.
        {"I/O error", sqliteError(Code::cannotOpen, 778, "disk I/O error"), false,
         file + " could not be read or written: disk I/O error",
         file + " could not be read or written (disk I/O error)"},
        {"read-only", sqliteError(Code::readOnly, 8, readOnly), false, file + " is read-only: " + readOnly,
         file + " is read-only (" + readOnly + ")"},
        {"a save refused as read-only in a folder that can be written",
         sqliteError(Code::saveFailed, 1032, readOnly, writable / "Projects.sqlite"), false,
         "the projects file " + (writable / "Projects.sqlite").string() + " is read-only: " + readOnly,
         "the projects file " + (writable / "Projects.sqlite").string() + " is read-only (" + readOnly + ")"},
        {"a save refused as read-only in a folder that cannot be written",
         sqliteError(Code::saveFailed, 1032, readOnly, unwritable / "Projects.sqlite"), false,
         "cannot write to " + unwritable.string() + ": " + readOnly,
         "cannot write to " + unwritable.string() + " (" + readOnly + ")"},
        {"a store that cannot be made in a folder that cannot be written",
         sqliteError(Code::cannotOpen, 14, "unable to open database file", unwritable / "Projects.sqlite"),
         false, "cannot write to " + unwritable.string() + ": unable to open database file",
         "cannot write to " + unwritable.string() + " (unable to open database file)"},
        {"not a database", sqliteError(Code::notADatabase, 26, "file is not a database"), false,
         file + " is damaged: file is not a database", file + " is damaged (file is not a database)"},
        // Little room left does not make a store held by another program a full disk.
        {"locked", sqliteError(Code::saveFailed, 5, "database is locked"), true,
         "another program is using " + file + ": database is locked",
         "another program is using " + file + " (database is locked)"},
        {"newer store", incompatible, true,
         "the projects store cannot be opened: The model used to open the store is incompatible with the "
         "one used to create the store.",
         "the projects store cannot be opened (The model used to open the store is incompatible with the one "
         "used to create the store.)"},
    };
    // access() answers for the real user id: root lends it to "nobody" and takes it back with the effective
    // id it keeps.
    const bool asRoot = ::getuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (asRoot && ::setresuid(65534, -1, -1) != 0)
            GTEST_SKIP() << "root cannot check permissions as another user here";
        const auto failure = StoreFailure::describe(c.error, c.noRoomLeft);
        if (asRoot) {
            ASSERT_EQ(::setresuid(0, -1, -1), 0);
        }
        EXPECT_EQ(failure.startSentence(), c.start);
        EXPECT_EQ(failure.saveReason(), c.save);
    }
}

TEST(StartRefusal, AStoreOrWindowThatCannotBeOpenedSaysWhyInAWindowOnlyOnTheDesktop) {
    const auto full = StoreFailure::describe(
        sqliteError(store::StoreError::Code::cannotOpen, 13, "database or disk is full"), false);
    const std::string fullText = "the disk is full: there is no room to store projects in /h/support";
    const std::string noWindowText = "the window cannot be opened: no Vulkan device";
    // As the store meets a home folder that cannot be written: the same cause as the instance lock's.
    StoreFailure unwritable;
    unwritable.kind = StoreFailure::Kind::folderNotWritable;
    unwritable.folder = "/h/support";
    unwritable.detail = "attempt to write a readonly database";
    const std::string unwritableText = "cannot write to /h/support: attempt to write a readonly database";
    const struct {
        StartRefusal refusal;
        std::optional<std::string> window;
        std::string console;
        int status;
    } cases[] = {
        {StartRefusal::storeFailed(full, false, true), "Quorbel cannot start: " + fullText,
         "quorbel: " + fullText, 1},
        {StartRefusal::storeFailed(full, true, true), std::nullopt, "quorbel: " + fullText, 1},
        {StartRefusal::storeFailed(full, false, false), std::nullopt, "quorbel: " + fullText, 1},
        {StartRefusal::storeFailed(unwritable, false, true), "Quorbel cannot start: " + unwritableText,
         "quorbel: " + unwritableText, 4},
        {StartRefusal::noWindow("no Vulkan device", true), "Quorbel cannot start: " + noWindowText,
         "quorbel: " + noWindowText, 5},
        {StartRefusal::noWindow("no Vulkan device", false), std::nullopt, "quorbel: " + noWindowText, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console + (c.window ? " with a window" : ""));
        EXPECT_EQ(c.refusal.windowText, c.window);
        EXPECT_EQ(c.refusal.consoleLine, c.console);
        EXPECT_EQ(c.refusal.exitStatus, c.status);
        EXPECT_TRUE(c.refusal.isError);
    }
}

// A display that seems to be there, whose every window fails to open; as it was when this goes.
class UnopenableWindows {
public:
    UnopenableWindows() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        ::setenv("DISPLAY", ":4242", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ui::SDLHost::openFailureForTesting = [this]() -> std::optional<std::string> {
            ++opens;
            return "the display is too busy";
        };
    }
    ~UnopenableWindows() {
        ui::SDLHost::openFailureForTesting = nullptr;
        ::unsetenv("DISPLAY");
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    UnopenableWindows(const UnopenableWindows&) = delete;
    UnopenableWindows& operator=(const UnopenableWindows&) = delete;

    int opens = 0;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// A desktop start on a fresh home whose every window fails to open.
class DesktopStartTest : public ::testing::Test {
protected:
    DesktopStartTest() {
        apptest::resetAppState();
        options.window.headless = false;
        options.storeURL = home.path() / "Projects.sqlite";
    }
    ~DesktopStartTest() override { apptest::resetAppState(); }

    modeltest::TempHome home;
    UnopenableWindows windows;
    AppDelegate::Options options = apptest::headlessOptions();
};

TEST_F(DesktopStartTest, AWindowThatCannotBeOpenedTwiceEndsTheStartInsteadOfRunningWindowless) {
    auto delegate = AppDelegate::make(options);
    // Ends a run that went on without its window, so that the test can say so.
    auto stop = foundation::Timer::scheduledTimer(
        60, false, [](foundation::Timer&) { ui::Application::shared().terminate(); });
    const int status = ui::Application::shared().run(delegate);
    EXPECT_TRUE(stop->isValid()) << "the app ran windowless";
    stop->invalidate();
    EXPECT_NE(status, 0);
    EXPECT_EQ(windows.opens, 2) << "opened once more before giving up";
    EXPECT_EQ(delegate->window(), nullptr);
    ASSERT_TRUE(delegate->startFailure());
    EXPECT_EQ(delegate->startFailure()->consoleLine,
              "quorbel: the window cannot be opened: the display is too busy");
    EXPECT_EQ(delegate->startFailure()->windowText,
              "Quorbel cannot start: the window cannot be opened: the display is too busy");
    EXPECT_EQ(delegate->startFailure()->exitStatus, StartRefusal::kNoWindowStatus);
}

TEST_F(DesktopStartTest, AStoreThatCannotBeOpenedEndsTheStartBeforeAnyWindowIsTried) {
    std::filesystem::create_directories(*options.storeURL); // a folder where the store's file should be
    std::shared_ptr<AppDelegate> delegate;
    struct Reported {
        int opens;
        bool window;
    };
    std::optional<Reported> reported;
    options.onStoreError = [&](const store::StoreError&) {
        reported = Reported{windows.opens, delegate && delegate->window()};
    };
    delegate = AppDelegate::make(options);
    (void)ui::Application::shared().run(delegate);
    ASSERT_TRUE(reported) << "the store's error was not reported before the start ended";
    EXPECT_EQ(reported->opens, 0) << "a desktop window was tried before the store";
    EXPECT_FALSE(reported->window) << "a window was made before the store";
}

} // namespace

TEST(StartRefusal, ATerminationSignalEndsTheStartWhileItsMessageWindowIsShown) {
    if (!ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setpgid(0, 0); // the window's own helper process goes with the group
        // As the running application does: signals only set a flag the run loop would look at.
        std::signal(SIGTERM, [](int) {});
        const auto refusal = StartRefusal::noWindow("no Vulkan device", true);
        std::_Exit(refusal.present() == StartRefusal::kNoWindowStatus ? 20 : 21);
    }
    // The window is up, waiting for its OK.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool shown = false;
    while (!(shown = !apptest::descendantsOf(child).empty() && messageWindows.shown()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!shown) {
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the message window never came up";
    }
    kill(child, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    const auto waitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < waitDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(-child, SIGKILL);
    if (ended == 0)
        waitpid(child, &status, 0);
    ASSERT_EQ(ended, child) << "the start went on waiting for the message window's OK after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// The window's process is a fork of a start whose other threads may hold a lock at that moment (the
// allocator's, under the sanitizers). It must come up every time, not wait on a lock nobody will let go.
TEST(StartRefusal, TheMessageWindowComesUpWhileTheStartsOtherThreadsAllocate) {
    if (!ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setpgid(0, 0);
            for (int i = 0; i < 4; ++i)
                std::thread([i] {
                    std::vector<std::unique_ptr<char[]>> kept(64);
                    for (std::size_t n = 0;; ++n)
                        kept[n % kept.size()] =
                            std::make_unique<char[]>(16 + (n * 37 + std::size_t(i)) % 4096);
                }).detach();
            const auto refusal = StartRefusal::noWindow("no Vulkan device", true);
            std::_Exit(refusal.present() == StartRefusal::kNoWindowStatus ? 20 : 21);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        while (!(shown = messageWindows.shown()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The start's handler takes the window's group with it.
        const auto group = apptest::descendantsOf(child);
        kill(child, SIGTERM);
        int status = 0;
        const auto waitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < waitDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const pid_t process : group)
            kill(process, SIGKILL);
        kill(-child, SIGKILL);
        if (ended == 0)
            waitpid(child, &status, 0);
        ASSERT_TRUE(shown) << "the message window never came up";
        const auto goneBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (messageWindows.shown() && std::chrono::steady_clock::now() < goneBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(messageWindows.shown()) << "the window outlived its start";
    }
}
