#include <gtest/gtest.h>

#include "App/LeftoverFiles.h"
#include "App/SingleInstanceLock.h"
#include "App/StartRefusal.h"
#include "Model/ProjectsDataModel.h"
#include "PrivateDisplay.h"
#include "ProcessTree.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/gpu/Device.h"
#include "platform/ui/SDLHost.h"
#include "tests/foundation/TemporaryHome.h"
#include "tests/support/LocalListener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros would clash with names in the headers above.
#include "AppStartTest.h"

namespace {

namespace fs = std::filesystem;

bool taken(const SingleInstanceLock::Result& result) {
    return std::holds_alternative<std::unique_ptr<SingleInstanceLock>>(result);
}

// Every path below `folder` with its size and modification time.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ostringstream line;
        line << entry.path().string() << ' ' << entry.last_write_time().time_since_epoch().count();
        if (entry.is_regular_file())
            line << ' ' << entry.file_size();
        entries.push_back(line.str());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

using SingleInstanceTest = apptest::AppStartFixture;

TEST_F(SingleInstanceTest, ASecondStartOnTheSameHomeSaysSoAndTouchesNothing) {
    const auto first = SingleInstanceLock::make(SingleInstanceLock::defaultPath());
    ASSERT_TRUE(taken(first));
    EXPECT_FALSE(taken(SingleInstanceLock::make(SingleInstanceLock::defaultPath())))
        << "the lock is exclusive";
    const auto before = listing(home_);
    const auto [status, printed, output] = runToEnd({"--headless", "--frames", "1"});
    EXPECT_EQ(status, StartRefusal::kAlreadyRunningStatus);
    EXPECT_NE(printed.find("already running"), std::string::npos) << printed;
    EXPECT_EQ(listing(home_), before) << "the second instance wrote into the home folder";
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheProcessHoweverItEnds) {
    if (!quorbel::gpu::Device::systemDefault())
        GTEST_SKIP() << "no Vulkan device";
    const auto errors = home_ / "first-errors.txt";
    child_ = startApp({"--headless"}, errors);
    ASSERT_GT(child_, 0);
    // The running app holds the lock: nobody else gets it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < deadline) {
        held = !taken(SingleInstanceLock::make(SingleInstanceLock::defaultPath()));
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(held) << "the app never took the lock: " << read(errors);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
    EXPECT_TRUE(taken(SingleInstanceLock::make(SingleInstanceLock::defaultPath())))
        << "a killed app still holds it";
}

TEST_F(SingleInstanceTest, ARunningInstancesFilesOutliveATemporaryFolderCleanerAndAnotherHomesStart) {
    if (!quorbel::gpu::Device::systemDefault())
        GTEST_SKIP() << "no Vulkan device";
    // Two data homes of one user: they share the temporary folder below TMPDIR.
    quorbel::foundation::testing::TemporaryHome environment;
    environment.setVariable("QUORBEL_HOME", std::nullopt);
    for (const char* name : {"HOME", "TMPDIR"})
        environment.setVariable(name, home_.string());
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"})
        environment.setVariable(name, std::nullopt);
    environment.setVariable("XDG_DATA_HOME", (home_ / "first").string());
    const auto output = home_ / "first-output.txt";
    child_ = startApp({"--headless"}, output, output);
    ASSERT_GT(child_, 0);
    // Its root screen clears the undo images once the start-up cleanup is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (read(output).find("undo_cache") == std::string::npos &&
           read(output).find("image cache cleared") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(read(output).find("cache"), std::string::npos) << "the app did not start: " << read(output);

    environment.setVariable("XDG_DATA_HOME", (home_ / "second").string());
    const auto temporary = quorbel::foundation::paths::temporaryDirectory();
    ASSERT_EQ(temporary.parent_path(), home_);
    // A cleaner of old files removes everything but the folder's mark; then the running app exports.
    for (const auto& entry : fs::directory_iterator(temporary))
        if (entry.path().filename() != quorbel::foundation::TemporaryFolder::kMarkName)
            fs::remove_all(entry.path());
    const auto exported = temporary / "0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.mov";
    std::ofstream(exported) << "frames";
    removeLeftoverFiles(temporary); // the second home's start
    EXPECT_TRUE(fs::exists(exported)) << "another home's start deleted the running app's export";
}

TEST_F(SingleInstanceTest, AProcessStartedFromTheAppDoesNotKeepTheLock) {
    auto lock = SingleInstanceLock::make(SingleInstanceLock::defaultPath());
    ASSERT_TRUE(taken(lock));
    // As a browser opened on a link from the app: it outlives the app.
    std::vector<std::string> words = {"/bin/sleep", "600"};
    std::vector<char*> argv = {words[0].data(), words[1].data(), nullptr};
    ASSERT_EQ(posix_spawn(&child_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    lock = SingleInstanceLock::Result(); // the app quits
    // The system closes a new program's inherited descriptors a moment after the one starting it goes on:
    // the child may share the lock for that moment, never for longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool free = false;
    while (!(free = taken(SingleInstanceLock::make(SingleInstanceLock::defaultPath()))) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(free) << "the child process keeps the home locked";
}

// Every folder and file below `folder` read-only (or writable again), and owned by `user` when given.
void makeReadOnly(const fs::path& folder, bool readOnly, std::optional<uid_t> user) {
    const auto change = [&](const fs::path& path) {
        if (user) {
            EXPECT_EQ(::lchown(path.c_str(), *user, *user), 0) << path;
        }
        const bool isFolder = fs::is_directory(path);
        fs::permissions(path, readOnly ? (isFolder ? fs::perms(0555) : fs::perms(0444))
                                       : (isFolder ? fs::perms(0755) : fs::perms(0644)));
    };
    change(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        change(entry.path());
}

TEST_F(SingleInstanceTest, AHomeThatCannotBeWrittenSaysWhatFailedWithAStatusOfItsOwn) {
    // Root may write anywhere: the read-only homes are tried as the user "nobody", who owns them.
    const std::optional<uid_t> user = ::getuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    const auto support = home_ / "support";
    const auto unmade = home_ / "not-made" / "home";
    const struct {
        const char* name;
        std::function<void()> make;
        bool readOnly;
        std::string why;
        fs::path folder;                             // named as the one that cannot be written
        std::optional<fs::path> home = std::nullopt; // when not home_
    } cases[] = {
        {"a file where the data folder should be",
         [&] { std::ofstream(support) << "a file where the data folder should be"; }, false, "", support},
        // The data folder was never made: the home is what refused it.
        {"a read-only home", [] {}, true, "Permission denied", home_},
        {"a home never made, in a read-only folder", [] {}, true, "Permission denied", home_, unmade},
        // Met by the store rather than the instance lock, whose file an earlier start left.
        {"a read-only home holding a store",
         [&] {
             (void)SingleInstanceLock::make(SingleInstanceLock::defaultPath());
             auto container = ProjectsStore::makeContainer();
             container->persistentStoreDescriptions().front().url = support / "Projects.sqlite";
             ASSERT_TRUE(ProjectsStore::loadStores(*container, nullptr));
         },
         true, "attempt to write a readonly database", support},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_);
        fs::create_directories(home_);
        c.make();
        if (c.readOnly)
            makeReadOnly(home_, true, user);
        quorbel::foundation::testing::TemporaryHome environment;
        environment.setVariable("QUORBEL_HOME", c.home.value_or(home_).string());
        const auto [status, printed, output] =
            runToEnd({"--headless", "--frames", "1"}, c.readOnly ? user : std::nullopt);
        makeReadOnly(home_, false, std::nullopt);
        if (status == kNotRunStatus && c.readOnly && user)
            GTEST_SKIP() << "the app cannot be run as another user from here: " << printed;
        EXPECT_EQ(status, StartRefusal::kCannotWriteStatus) << printed;
        EXPECT_NE(printed.find("quorbel: cannot write to " + c.folder.string() + ": " + c.why),
                  std::string::npos)
            << printed;
        EXPECT_TRUE(fs::exists(c.folder));
        EXPECT_EQ(printed.find("already running"), std::string::npos) << printed;
    }
}

// Starts of the whole app that end before it runs, for reasons other than another instance.
using AppStartTest = SingleInstanceTest;

TEST_F(AppStartTest, AStoreThatCannotBeOpenedSaysWhichAndWhyAndEndsWithAFailure) {
    const auto store = home_ / "support" / "Projects.sqlite";
    fs::create_directories(store); // a folder where the store's file should be
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "a desktop start, no display");
        quorbel::foundation::testing::TemporaryHome environment;
        environment.setVariable("QUORBEL_HOME", home_.string());
        environment.setVariable("DISPLAY", std::nullopt);
        environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
        const auto [status, printed, output] = runToEnd(
            headless ? std::vector<std::string>{"--headless", "--frames", "1"} : std::vector<std::string>{});
        EXPECT_EQ(status, StartRefusal::kStoreFailedStatus);
        // The store's own line on the console, then what failed in plain words.
        EXPECT_EQ(output.rfind("Unresolved error Error Domain=", 0), 0u) << output;
        EXPECT_NE(output.find(", [\""), std::string::npos) << output;
        EXPECT_NE(printed.find("quorbel: the projects store " + store.string() + " cannot be opened: "),
                  std::string::npos)
            << printed;
        EXPECT_TRUE(fs::is_directory(store)) << "left as it was";
    }
}

TEST_F(AppStartTest, ADesktopStartWithoutADisplayItCanReachNamesItAndEndsWithoutAMessageWindow) {
    const struct {
        std::optional<std::string> display;
        std::string reason;
    } cases[] = {
        {std::nullopt, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {":4242", "cannot connect to the display :4242"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("no DISPLAY"));
        quorbel::foundation::testing::TemporaryHome environment;
        environment.setVariable("DISPLAY", c.display);
        environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
        const auto [status, printed, output] = runToEnd({});
        EXPECT_EQ(status, StartRefusal::kNoWindowStatus);
        EXPECT_NE(printed.find("quorbel: the window cannot be opened: " + c.reason + "\n"), std::string::npos)
            << printed;
        for (const char* attempt : {"message window", "zenity"})
            EXPECT_EQ(printed.find(attempt), std::string::npos) << printed;
    }
}

// A display server that lets the start in and never says a word: the start says so and ends by itself, and
// a termination signal meanwhile ends it at once by that signal (a shell's status 143, 130, 129).
TEST_F(AppStartTest, ADesktopStartOnADisplayThatNeverAnswersEndsByItselfOrByASignal) {
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    quorbel::foundation::testing::TemporaryHome environment;
    environment.setVariable("QUORBEL_HOME", home_.string());
    environment.setVariable("DISPLAY", x.name());
    environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
    for (const int signal : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal ? strsignal(signal) : "no signal");
        quorbel::testing::LocalListener server(x.socketName(),
                                               quorbel::testing::LocalListener::Namespace::abstract);
        ASSERT_TRUE(server.listening());
        server.admitEveryone();
        const auto errors = home_ / "errors.txt";
        const auto started = std::chrono::steady_clock::now();
        child_ = startApp({}, errors);
        ASSERT_GT(child_, 0);
        if (signal) {
            // Once the start waits for the display.
            const auto deadline = started + std::chrono::seconds(60);
            while (server.admitted() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_GT(server.admitted(), 0) << "the start never connected: " << read(errors);
            ::kill(child_, signal);
        }
        const auto ended = waitForEnd(child_, std::chrono::seconds(60));
        ASSERT_TRUE(ended) << "the start waited for the display: " << read(errors);
        child_ = -1;
        if (signal) {
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == signal) << read(errors);
        } else {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
            EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kNoWindowStatus);
            EXPECT_EQ(read(errors),
                      "quorbel: the window cannot be opened: the display " + x.name() + " does not answer\n");
        }
    }
}

// What the window's opening waits on does not answer: the start ends by itself with the reason, naming what
// is silent. A display that answers the start's check and then lets the window's own connection in and never
// answers it, as a display that never answers; a session bus that lets D-Bus in for SDL and never answers, on
// a display that works, is named and the display is not. Both end within the bound App/README.md states. A
// display that turns the window's connection away is tried once more and then said in a message window too,
// which that display turns away as well.
TEST_F(AppStartTest, ADesktopStartWhoseWindowWaitsOnSomethingSilentEndsWithWhatIsSilent) {
    // App/README.md: the check's 5 s, the 5 s a silent wait is given, and the start's own work around them.
    constexpr std::chrono::seconds kSilentWaitStartBound{30};
    enum class Display { answersOnlyItsCheck, turnsTheWindowAway, works };
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    quorbel::foundation::testing::TemporaryHome environment;
    environment.setVariable("QUORBEL_HOME", home_.string());
    environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
    // SDL asks for a Wayland display next, which says so when it finds no folder for one.
    environment.setVariable("XDG_RUNTIME_DIR", environment.path().string());
    const std::string hungBus = "unix:path=" + (environment.path() / "hung-bus").string();
    const std::string cannotOpen = "quorbel: the window cannot be opened: ";
    const struct {
        const char* name;
        Display display;
        bool busHangs; // else nothing listens where the bus is named: D-Bus gives up at once
        std::string said;
        std::chrono::seconds within;
    } cases[] = {
        {"the window's connection never answered", Display::answersOnlyItsCheck, false,
         cannotOpen + "the display " + x.name() + " does not answer\n", kSilentWaitStartBound},
        {"the window's connection turned away", Display::turnsTheWindowAway, false,
         cannotOpen + "cannot use the display " + x.name() +
             ": SDL started only its offscreen video driver\n" +
             "quorbel: the message window could not be shown: cannot connect to the display " + x.name() +
             "\n",
         std::chrono::seconds(90)},
        {"a session bus that never answers, on a display that works", Display::works, true,
         cannotOpen + "the session bus " + hungBus + " does not answer\n", kSilentWaitStartBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<apptest::PrivateDisplay> working;
        std::optional<quorbel::testing::LocalListener> server;
        if (c.display == Display::works) {
            working.emplace();
            ASSERT_FALSE(working->name().empty()) << "no X server of the test's own";
            environment.setVariable("DISPLAY", working->name());
        } else {
            environment.setVariable("DISPLAY", x.name());
            server.emplace(x.socketName(), quorbel::testing::LocalListener::Namespace::abstract);
            ASSERT_TRUE(server->listening());
            const auto answer = quorbel::testing::xSetUpRefusal("No protocol specified");
            const bool turnedAway = c.display == Display::turnsTheWindowAway;
            // A start's check comes first, and each window's connection right after its check: answered in
            // turn (a refusal will do), a window's connection is the display's answer to SDL.
            server->serveEveryone([answer, turnedAway](int connection, int place) {
                const bool check = place == 0 || (turnedAway && place % 2 == 0);
                if (check && quorbel::testing::LocalListener::receivedSetUp(connection))
                    (void)!::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
                return !check && !turnedAway;
            });
        }
        quorbel::testing::LocalListener bus((environment.path() / "hung-bus").string(),
                                            quorbel::testing::LocalListener::Namespace::path);
        if (c.busHangs) {
            ASSERT_TRUE(bus.listening());
            bus.admitEveryone();
        } else {
            bus.close();
        }
        environment.setVariable("DBUS_SESSION_BUS_ADDRESS", hungBus);
        const auto errors = home_ / "errors.txt";
        const auto started = std::chrono::steady_clock::now();
        child_ = startApp({}, errors);
        ASSERT_GT(child_, 0);
        // Longer than any row's bound: a start that ends late is told from one that waits without end.
        const auto ended = waitForEnd(child_, std::chrono::seconds(90));
        const auto took = std::chrono::steady_clock::now() - started;
        if (!ended) {
            for (const pid_t window : quorbel::foundation::childProcesses(child_))
                ::kill(-window, SIGKILL);
        }
        ASSERT_TRUE(ended) << "the start waited without end: " << read(errors);
        child_ = -1;
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kNoWindowStatus)
            << (WIFSIGNALED(*ended) ? std::string("ended by ") + strsignal(WTERMSIG(*ended)) + ": " : "")
            << read(errors);
        EXPECT_EQ(read(errors), c.said);
        EXPECT_LE(took, c.within) << "the start took "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                  << " ms";
    }
}

TEST_F(AppStartTest, ASignalAtTheMessageWindowEndsTheWindowWithTheStartAndLeavesTheHomeFree) {
    if (!quorbel::ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const auto store = home_ / "support" / "Projects.sqlite";
    std::unique_ptr<SingleInstanceLock> otherInstance;
    const struct {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        bool startTookTheHome; // the home's lock and the temporary folder, before it met the failure
        int signal;            // a kill too, which the start cannot handle
    } cases[] = {
        {"a store that cannot be opened", [&] { fs::create_directories(store); },
         [&] { fs::remove_all(store); }, true, SIGTERM},
        {"a home that cannot be written", [&] { std::ofstream(home_ / "support") << "not a folder"; },
         [&] { fs::remove(home_ / "support"); }, false, SIGINT},
        {"another instance",
         [&] {
             otherInstance = std::get<std::unique_ptr<SingleInstanceLock>>(
                 SingleInstanceLock::make(SingleInstanceLock::defaultPath()));
         },
         [&] { otherInstance.reset(); }, false, SIGKILL},
    };
    const auto homeFree = [] { return taken(SingleInstanceLock::make(SingleInstanceLock::defaultPath())); };
    const auto temporaryFolderFree = [] {
        using quorbel::foundation::TemporaryFolder;
        const bool alone = TemporaryFolder::runAlone(quorbel::foundation::paths::temporaryDirectory(), [] {});
        TemporaryFolder::letGo();
        return alone;
    };
    // Made before any start: with no client of its own, an X server resetting as the looks come and go could
    // take a start's window with it.
    const apptest::MessageWindows messageWindows;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + strsignal(c.signal));
        fs::remove_all(home_);
        fs::create_directories(home_);
        c.block();
        const auto errors = home_ / "errors.txt";
        child_ = startApp({}, errors);
        ASSERT_GT(child_, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        while (!(shown = !apptest::descendantsOf(child_).empty() && messageWindows.shown()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(shown) << "the start showed no message window: " << read(errors);
        if (c.startTookTheHome) {
            // The window waits for a person; the start it ends holds nothing meanwhile.
            EXPECT_TRUE(homeFree()) << "the home folder is locked while the message window shows";
            EXPECT_TRUE(temporaryFolderFree())
                << "the temporary folder is in use while the message window shows";
        }

        const auto windowProcesses = apptest::descendantsOf(child_);
        ::kill(child_, c.signal);
        const auto ended = waitForEnd(child_, std::chrono::seconds(60));
        ASSERT_TRUE(ended) << "the start went on after the signal";
        child_ = -1;
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == c.signal) << "ended by the signal";
        c.unblock();
        // With the start, not some time later: a window left behind stays until someone closes it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const auto windowGone = [&] {
            return std::all_of(windowProcesses.begin(), windowProcesses.end(), apptest::hasEnded);
        };
        while (!(windowGone() && homeFree()) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(windowGone()) << "the message window's processes outlived the start";
        EXPECT_TRUE(homeFree()) << "a process still holds the home folder's lock";
        if (quorbel::gpu::Device::systemDefault()) {
            const auto [status, printed, output] = runToEnd({"--headless", "--frames", "1"});
            EXPECT_EQ(status, 0) << "the next start on the home: " << printed;
        }
    }
}

TEST(StartRefusal, SaysWhyOnTheConsoleAndInAWindowOnlyOnTheDesktop) {
    using Reason = SingleInstanceLock::Refusal::Reason;
    const SingleInstanceLock::Refusal running{Reason::alreadyRunning, "/h/support", {}};
    const SingleInstanceLock::Refusal unwritable{Reason::cannotWrite, "/h/support", "Read-only file system"};
    const struct {
        const SingleInstanceLock::Refusal& refusal;
        bool headless;
        bool display;
        std::optional<std::string> window;
        std::string console;
        int status;
    } cases[] = {
        {running, false, true, "Quorbel is already running", "quorbel: already running for this home folder",
         3},
        {running, true, true, std::nullopt, "quorbel: already running for this home folder", 3},
        {running, false, false, std::nullopt, "quorbel: already running for this home folder", 3},
        {unwritable, false, true, "Quorbel cannot start: cannot write to /h/support: Read-only file system",
         "quorbel: cannot write to /h/support: Read-only file system", 4},
        {unwritable, true, false, std::nullopt, "quorbel: cannot write to /h/support: Read-only file system",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console + (c.headless ? " headless" : "") + (c.display ? "" : " no display"));
        const auto refusal = StartRefusal::make(c.refusal, c.headless, c.display);
        EXPECT_EQ(refusal.windowText, c.window);
        EXPECT_EQ(refusal.consoleLine, c.console);
        EXPECT_EQ(refusal.exitStatus, c.status);
    }
}

} // namespace
