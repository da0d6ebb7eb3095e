// A start's message window: of the kind its refusal is, tried again while it cannot be shown and then
// explained once, never stopped by the start's terminal, gone with its whole process group however its
// process ends, and never looked for by a headless start.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/MessageWindowProcess.h"
#include "App/MessageWindowSighting.h"
#include "App/SingleInstanceLock.h"
#include "App/StartRefusal.h"
#include "PrivateDisplay.h"
#include "ProcessTree.h"
#include "platform/foundation/ProcessStatus.h"
#include "platform/gpu/Device.h"
#include "platform/ui/SDLHost.h"
#include "tests/foundation/TemporaryHome.h"
#include "tests/support/LocalListener.h"

// Last: it brings Xlib, whose macros would clash with names in the headers above.
#include "AppStartTest.h"

namespace {

namespace fs = std::filesystem;
using quorbel::testing::LocalListener;

// The lock another instance of the app holds while it runs: a start meanwhile is refused.
std::unique_ptr<SingleInstanceLock> anotherInstance() {
    auto taken = SingleInstanceLock::make(SingleInstanceLock::defaultPath());
    auto* lock = std::get_if<std::unique_ptr<SingleInstanceLock>>(&taken);
    EXPECT_TRUE(lock) << "the test could not take the instance lock";
    return lock ? std::move(*lock) : nullptr;
}

// Stands in for zenity, which SDL asks for a message window when it cannot show its own: each window asked
// for is one line of its arguments; the first `failures` fail as a zenity that cannot start (with a few
// lines of complaint), the window numbered `slowWindow` (from 1) only after 5.5 s, the others are answered
// at once as if OK were pressed, or stay on screen (a process named "sleep") until killed. Found first on
// PATH while it lives.
class FakeZenity {
public:
    enum class Window { answered, staysOpen };

    FakeZenity(quorbel::foundation::testing::TemporaryHome& environment, int failures,
               Window shown = Window::answered, int slowWindow = 0)
        : folder_(environment.path() / "zenity-bin"), log_(environment.path() / "zenity.log") {
        fs::create_directories(folder_);
        const auto script = folder_ / "zenity";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "[ \"$1\" = --version ] && { echo 3.44.0; exit 0; }\n"
                              << "for word in \"$@\"; do printf '%s|' \"$word\"; done >> '" << log_.string()
                              << "'\n"
                              << "echo >> '" << log_.string() << "'\n"
                              << "[ \"$(wc -l < '" << log_.string() << "')\" -eq " << slowWindow
                              << " ] && sleep 5.5\n"
                              << "if [ \"$(wc -l < '" << log_.string() << "')\" -le " << failures
                              << " ]; then\n"
                              << "  echo '(zenity): Gtk-WARNING: cannot open display' >&2\n"
                              << "  echo '(zenity): the window was not made' >&2\n"
                              << "  exit 129\n"
                              << "fi\n"
                              << (shown == Window::staysOpen ? "exec sleep 600\n" : "echo OK\n");
        fs::permissions(script, fs::perms(0755));
        const char* path = std::getenv("PATH");
        environment.setVariable("PATH", folder_.string() + ":" + (path ? path : "/usr/bin:/bin"));
    }

    // The windows asked for, each its arguments joined by '|'.
    std::vector<std::string> windows() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    fs::path folder_;
    fs::path log_;
};

// A terminal the start runs on, which stops background processes that write to it (stty tostop), as a
// person's may. What the start prints there is read back.
class StoppingTerminal {
public:
    StoppingTerminal() {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0)
            return;
        path_ = ::ptsname(controller_);
        // Held open here too, so that what the start printed stays readable after it has gone.
        terminal_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (terminal_ < 0 || ::tcgetattr(terminal_, &settings) != 0)
            return;
        settings.c_lflag |= TOSTOP;
        settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        if (::tcsetattr(terminal_, TCSANOW, &settings) == 0)
            ready_ = ::fcntl(controller_, F_SETFL, O_NONBLOCK) == 0;
    }
    ~StoppingTerminal() {
        if (terminal_ >= 0)
            ::close(terminal_);
        if (controller_ >= 0)
            ::close(controller_);
    }
    StoppingTerminal(const StoppingTerminal&) = delete;
    StoppingTerminal& operator=(const StoppingTerminal&) = delete;

    bool ready() const { return ready_; }
    const fs::path& path() const { return path_; }
    std::string printed() const {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(controller_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
    fs::path path_;
    bool ready_ = false;
};

// Processes started while it lives write no core file when they crash.
class NoCoreFiles {
public:
    NoCoreFiles() {
        ::getrlimit(RLIMIT_CORE, &saved_);
        const rlimit none{0, saved_.rlim_max};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &saved_); }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

private:
    rlimit saved_{};
};

// The icon a window asked of zenity has: the kind of message it is.
std::string icon(const std::string& window) {
    const std::string option = "|--icon-name|";
    const auto at = window.find(option);
    if (at == std::string::npos)
        return "";
    const auto start = at + option.size();
    return window.substr(start, window.find('|', start) - start);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A start with a message window to show, on a desktop whose windows are zenity's (no X display is named,
// and the test listens where the Wayland display is said to be).
class MessageWindowTest : public apptest::AppStartFixture {
protected:
    void SetUp() override {
        AppStartFixture::SetUp();
        environment_ = std::make_unique<quorbel::foundation::testing::TemporaryHome>();
        environment_->setVariable("QUORBEL_HOME", home_.string());
        environment_->setVariable("DISPLAY", std::nullopt);
        environment_->setVariable("WAYLAND_DISPLAY", wayland().string());
    }
    void TearDown() override {
        compositor_.reset();
        environment_.reset();
        AppStartFixture::TearDown();
    }
    fs::path wayland() const { return environment_->path() / "wayland-test"; }
    // Listens where WAYLAND_DISPLAY points: the start finds a display there.
    LocalListener& compositor() {
        if (!compositor_)
            compositor_ = std::make_unique<LocalListener>(wayland().string(), LocalListener::Namespace::path);
        return *compositor_;
    }

    std::unique_ptr<quorbel::foundation::testing::TemporaryHome> environment_;
    std::unique_ptr<LocalListener> compositor_;
};

TEST_F(MessageWindowTest, ARefusalThatIsAnErrorShowsAnErrorWindowAndAnotherInstanceAnInformationOne) {
    ASSERT_TRUE(compositor().listening());
    std::unique_ptr<SingleInstanceLock> otherInstance;
    const struct {
        const char* name;
        std::function<void()> block;
        int status;
        std::string text;
        bool isError;
    } cases[] = {
        {"another instance", [&] { otherInstance = anotherInstance(); }, StartRefusal::kAlreadyRunningStatus,
         "Quorbel is already running", false},
        {"a home that cannot be written", [&] { std::ofstream(home_ / "support") << "not a folder"; },
         StartRefusal::kCannotWriteStatus, "Quorbel cannot start: cannot write to ", true},
        {"a store that cannot be opened",
         [&] { fs::create_directories(home_ / "support" / "Projects.sqlite"); },
         StartRefusal::kStoreFailedStatus, "Quorbel cannot start: the projects store ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        otherInstance.reset();
        fs::remove_all(home_);
        fs::create_directories(home_);
        c.block();
        quorbel::foundation::testing::TemporaryHome zenityHome;
        zenityHome.setVariable("QUORBEL_HOME", home_.string());
        const FakeZenity zenity(zenityHome, 0);
        const auto [status, printed, output] = runToEnd({});
        EXPECT_EQ(status, c.status) << printed;
        const auto windows = zenity.windows();
        ASSERT_EQ(windows.size(), 1u) << printed;
        EXPECT_NE(windows[0].find("|Quorbel|"), std::string::npos) << windows[0];
        EXPECT_NE(windows[0].find("|" + c.text), std::string::npos) << windows[0];
        EXPECT_EQ(icon(windows[0]), c.isError ? "dialog-error" : "dialog-information") << windows[0];
    }
}

TEST_F(MessageWindowTest, AWindowThatCannotBeShownIsTriedAgainAndThenItsReasonSaidOnce) {
    const auto otherInstance = anotherInstance();
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    // An X server that lets nobody in: the display is there, yet no window can be shown on it.
    LocalListener xServer(x.socketName(), LocalListener::Namespace::abstract);
    ASSERT_TRUE(xServer.listening());
    xServer.refuseEveryone();
    ASSERT_TRUE(compositor().listening());
    const std::string notShown = "quorbel: the message window could not be shown: ";
    const struct {
        const char* name;
        int failures;
        std::optional<std::string> display;
        bool onTerminal;
        bool childEndsIgnored;
        std::optional<std::string> reason; // none when the window is shown in the end
        int slowWindow = 0;                // a try that fails only after the 5 s of tries are over
    } cases[] = {
        {"shown at the third try", 2, std::nullopt, false, false, std::nullopt},
        // Tried twice again, however long the tries took.
        {"shown at the third try, the second failing after 5 s", 2, std::nullopt, false, false, std::nullopt,
         2},
        {"never shown", 1000, x.name(), false, false, "cannot connect to the display " + x.name()},
        {"never shown, on a terminal that stops background writers", 1000, x.name(), true, false,
         "cannot connect to the display " + x.name()},
        {"never shown, started with SIGCHLD ignored", 1000, x.name(), false, true,
         "cannot connect to the display " + x.name()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quorbel::foundation::testing::TemporaryHome zenityHome;
        zenityHome.setVariable("QUORBEL_HOME", home_.string());
        zenityHome.setVariable("DISPLAY", c.display);
        const FakeZenity zenity(zenityHome, c.failures, FakeZenity::Window::answered, c.slowWindow);
        std::string printed;
        int status = -1;
        if (c.onTerminal) {
            StoppingTerminal terminal;
            ASSERT_TRUE(terminal.ready());
            apptest::StartedAs how;
            how.terminal = terminal.path();
            child_ = startApp({}, how);
            ASSERT_GT(child_, 0);
            const auto ended = waitForStartEnd();
            ASSERT_TRUE(ended) << "the start went on waiting: " << terminal.printed();
            child_ = -1;
            status = WIFEXITED(*ended) ? WEXITSTATUS(*ended) : -1;
            printed = terminal.printed();
        } else {
            apptest::StartedAs how;
            how.errors = home_ / "errors.txt";
            how.childEndsIgnored = c.childEndsIgnored;
            child_ = startApp({}, how);
            ASSERT_GT(child_, 0);
            const auto ended = waitForStartEnd();
            ASSERT_TRUE(ended) << "the start went on waiting: " << read(how.errors);
            child_ = -1;
            status = WIFEXITED(*ended) ? WEXITSTATUS(*ended) : -1;
            printed = read(how.errors);
        }
        EXPECT_EQ(status, StartRefusal::kAlreadyRunningStatus) << printed;
        const auto windows = zenity.windows().size();
        if (c.reason) {
            EXPECT_GT(windows, 1u) << "not tried again";
            EXPECT_EQ(occurrences(printed, notShown), 1u) << printed;
            EXPECT_NE(printed.find(notShown + *c.reason + "\n"), std::string::npos) << printed;
            // The window's last words, not what zenity said before them or an earlier attempt's.
            EXPECT_EQ(printed.find("zenity"), std::string::npos) << printed;
        } else {
            EXPECT_EQ(windows, 3u);
            EXPECT_EQ(printed.find(notShown), std::string::npos) << printed;
        }
    }
}

// Shows an information window with `text` from a child process of the test's own, after `prepare` ran there:
// what it printed on standard error, and whether it ended by itself within a minute with no window closed.
struct ShownInChild {
    bool ended = false;
    std::string printed;
};
ShownInChild showInChild(const fs::path& errors, const std::function<void()>& prepare,
                         const std::string& text) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || ::dup2(file, STDERR_FILENO) < 0)
            std::_Exit(2);
        ::close(file);
        ::setpgid(0, 0); // the window's processes go with the test's kill
        prepare();
        std::_Exit(MessageWindowProcess::show(MessageWindowProcess::Kind::information, text) ? 1 : 0);
    }
    ShownInChild shown;
    if (child < 0)
        return shown;
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended != child) {
        ::kill(-child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    shown.ended = ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(errors);
    shown.printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return shown;
}

// A window whose program cannot be run, or cannot set itself up, would fail the same way at every try: the
// start says why at once, and does not blame the display. Every other end is named too.
TEST_F(MessageWindowTest, AWindowWhoseProgramCannotBeRunSaysWhyAtOnce) {
    ASSERT_TRUE(compositor().listening());
    const std::string notShown = "quorbel: the message window could not be shown: ";
    const fs::path missing = "/nonexistent/quorbel-message-window";
    // As the system's loader ends a program whose library it cannot find; each run leaves a line.
    const auto unloadable = environment_->path() / "unloadable-window";
    const auto runs = environment_->path() / "runs.txt";
    const std::string loaderSays =
        "quorbel-message-window: error while loading shared libraries: "
        "libSDL2-2.0.so.0: cannot open shared object file: No such file or directory";
    std::ofstream(unloadable) << "#!/bin/sh\necho run >> '" << runs.string() << "'\necho '" << loaderSays
                              << "' >&2\nexit 127\n";
    fs::permissions(unloadable, fs::perms(0755));
    // A program that ends in a way the start has no word for: its status and last line are said.
    const auto strange = environment_->path() / "strange-window";
    std::ofstream(strange) << "#!/bin/sh\necho \"not a window: $1\" >&2\nexit 2\n";
    fs::permissions(strange, fs::perms(0755));
    // Every descriptor taken but the four the start's two pipes take: the window's process has none left.
    const auto outOfDescriptors = [] {
        const rlimit few{64, 64};
        (void)::setrlimit(RLIMIT_NOFILE, &few);
        std::vector<int> taken;
        for (int descriptor; (descriptor = ::dup(STDERR_FILENO)) >= 0;)
            taken.push_back(descriptor);
        for (int i = 0; i < 4 && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
    };
    const std::string longText(200 * 1024, 'x'); // over the 128 KiB an argument may have
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string text;
        std::string said;
        std::string ran = ""; // the lines runs of the unloadable program left: run once, not tried again
    } cases[] = {
        {"no program there", [&] { MessageWindowProcess::useProgram(missing); }, "Quorbel is already running",
         notShown + "the message window's program " + missing.string() +
             " could not be run: No such file or directory\n"},
        {"a program the loader cannot start", [&] { MessageWindowProcess::useProgram(unloadable); },
         "Quorbel is already running", notShown + loaderSays + "\n", "run\n"},
        {"a program that ends with a status of its own", [&] { MessageWindowProcess::useProgram(strange); },
         "Quorbel is already running",
         notShown + "its program ended with status 2: not a window: information\n"},
        {"a text too long to pass", [] {}, longText,
         notShown + "the message window's program " + QUORBEL_MESSAGE_WINDOW_PROGRAM +
             " could not be run: its text is too long (204800 bytes)\n"},
        {"out of descriptors", outOfDescriptors, "Quorbel is already running",
         notShown + "the message window's process could not set up its files: Too many open files\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(runs);
        const auto shown = showInChild(home_ / "errors.txt", c.prepare, c.text);
        EXPECT_TRUE(shown.ended) << shown.printed;
        EXPECT_EQ(shown.printed, c.said);
        EXPECT_EQ(read(runs), c.ran);
    }
}

// A window's process waiting for a display that answered the start's check and then said nothing more: the
// start gives it up with its group and says why, instead of waiting without limit.
TEST_F(MessageWindowTest, AWindowNotShownInTimeIsGivenUpWithItsGroupAndTheReasonSaid) {
    const auto otherInstance = anotherInstance();
    ASSERT_TRUE(compositor().listening());
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    LocalListener xServer(x.socketName(), LocalListener::Namespace::abstract);
    ASSERT_TRUE(xServer.listening());
    xServer.admitEveryone(quorbel::testing::xSetUpRefusal("No protocol specified"), 1);
    environment_->setVariable("DISPLAY", x.name());
    const auto errors = home_ / "errors.txt";
    child_ = startApp({}, errors);
    ASSERT_GT(child_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (xServer.admitted() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(xServer.admitted(), 2) << "the window's process did not connect: " << read(errors);
    const auto window = apptest::descendantsOf(child_);
    ASSERT_FALSE(window.empty());

    const auto ended = waitForEnd(child_, std::chrono::seconds(60));
    if (!ended) {
        ::kill(-window.front(), SIGKILL);
        ::kill(child_, SIGKILL);
    }
    ASSERT_TRUE(ended) << "the start waited for the window without limit";
    child_ = -1;
    const auto printed = read(errors);
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kAlreadyRunningStatus) << printed;
    EXPECT_EQ(printed, "quorbel: already running for this home folder\n"
                       "quorbel: the message window could not be shown: the display " +
                           x.name() + " does not answer\n");
    EXPECT_TRUE(std::all_of(window.begin(), window.end(), apptest::hasEnded));
}

// A display that answered the start's check, turned the window's own connection away and then said nothing
// more: that connection's failure is no window shown, and SDL's own connection, which would wait without
// limit, is not made.
TEST_F(MessageWindowTest, AWindowWhoseOwnConnectionIsTurnedAwayIsNotCountedAsShown) {
    const auto otherInstance = anotherInstance();
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    LocalListener xServer(x.socketName(), LocalListener::Namespace::abstract);
    ASSERT_TRUE(xServer.listening());
    const auto answer = quorbel::testing::xSetUpRefusal("No protocol specified");
    // When the start's check was answered: from then on the start is the app's, not the loaded system's.
    std::atomic<std::chrono::steady_clock::rep> checked{0};
    xServer.serveEveryone([&answer, &checked](int connection, int place) {
        if (place == 0 && LocalListener::receivedSetUp(connection)) {
            (void)!::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            checked = std::chrono::steady_clock::now().time_since_epoch().count();
        }
        return place != 1;
    });
    environment_->setVariable("DISPLAY", x.name());
    environment_->setVariable("WAYLAND_DISPLAY", std::nullopt);
    const auto errors = home_ / "errors.txt";
    child_ = startApp({}, errors);
    ASSERT_GT(child_, 0);

    // Said as the try that found the display silent is given up; the start's own ending comes after.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read(errors).find("does not answer") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto took = std::chrono::steady_clock::now().time_since_epoch() -
                      std::chrono::steady_clock::duration(checked.load());
    const auto ended = waitForStartEnd();
    ASSERT_TRUE(ended) << "the start waited for the window without limit";
    child_ = -1;
    ASSERT_NE(checked.load(), 0) << "the start did not check the display";
    // A try turned away at once, a pause of 0.2 s, and a try given up 10 s after it asked the display: the
    // window's program starts in a few milliseconds of its own, which a loaded machine stretches little.
    EXPECT_LT(took, std::chrono::seconds(12));
    const auto printed = read(errors);
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kAlreadyRunningStatus) << printed;
    EXPECT_EQ(printed, "quorbel: already running for this home folder\n"
                       "quorbel: the message window could not be shown: the display " +
                           x.name() + " does not answer\n");
}

// A name server of the test's own on a loopback address, which takes questions and never answers; none when
// no such address can be bound here (port 53 needs root).
class MuteNameServer {
public:
    MuteNameServer() {
        descriptor_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (int host = 1; host < 250 && address_.empty() && descriptor_ >= 0; ++host) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            const std::string ip = "127.83.1." + std::to_string(host);
            if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) == 1 &&
                ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                address_ = ip;
        }
    }
    ~MuteNameServer() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    MuteNameServer(const MuteNameServer&) = delete;
    MuteNameServer& operator=(const MuteNameServer&) = delete;

    // resolv.conf's lines that send every lookup here, to be asked for a minute.
    std::optional<std::string> settings() const {
        if (address_.empty())
            return std::nullopt;
        return "nameserver " + address_ + "\noptions timeout:30 attempts:2\n";
    }

private:
    int descriptor_ = -1;
    std::string address_;
};

// A refused start whose display check gets no answer shows no window, and says why as a desktop start would:
// the display takes connections and does not answer, or a network display's host is not found in time.
TEST_F(MessageWindowTest, ARefusedStartOnADisplayThatDoesNotAnswerSaysSo) {
    const auto otherInstance = anotherInstance();
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    LocalListener xServer(x.socketName(), LocalListener::Namespace::abstract);
    ASSERT_TRUE(xServer.listening());
    xServer.admitEveryone();
    const MuteNameServer nameServer;
    const auto resolverSettings = environment_->path() / "resolv.conf";
    if (const auto settings = nameServer.settings())
        std::ofstream(resolverSettings) << *settings;
    const struct {
        const char* name;
        std::string display;
        bool isolated;
    } cases[] = {
        {"a display that lets the start in and never answers", x.name(), false},
        {"a network display whose host name is not found in time", "quorbel-display.invalid:0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isolated && !nameServer.settings())
            GTEST_SKIP() << "no name server can be made here (port 53 needs root)";
        environment_->setVariable("DISPLAY", c.display);
        environment_->setVariable("WAYLAND_DISPLAY", std::nullopt);
        apptest::StartedAs how;
        how.errors = home_ / "errors.txt";
        if (c.isolated)
            how.resolverSettings = resolverSettings;
        child_ = startApp({}, how);
        ASSERT_GT(child_, 0);
        const auto ended = waitForStartEnd();
        ASSERT_TRUE(ended) << "the start went on waiting: " << read(how.errors);
        child_ = -1;
        const auto printed = read(how.errors);
        if (WIFEXITED(*ended) && WEXITSTATUS(*ended) == kNotIsolatedStatus)
            GTEST_SKIP() << "no mount namespace of the start's own here";
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kAlreadyRunningStatus)
            << printed;
        EXPECT_EQ(printed, "quorbel: already running for this home folder\n"
                           "quorbel: the message window could not be shown: the display " +
                               c.display + " does not answer\n");
    }
}

// zenity's window, on a display the window's process cannot look at, ended from outside or by a crash:
// said, and not tried again.
TEST_F(MessageWindowTest, AZenityWindowKilledOrCrashedStaysGone) {
    const auto otherInstance = anotherInstance();
    ASSERT_TRUE(compositor().listening());
    const NoCoreFiles noCoreFiles;
    const struct {
        int signal;
        std::string said;
    } cases[] = {
        {SIGKILL, "quorbel: the message window was ended by SIGKILL\n"},
        {SIGTERM, "quorbel: the message window was ended by SIGTERM\n"},
        {SIGSEGV, "quorbel: the message window crashed (SIGSEGV)\n"},
        {SIGSTOP, "quorbel: the message window was stopped (SIGSTOP)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        quorbel::foundation::testing::TemporaryHome zenityHome;
        zenityHome.setVariable("QUORBEL_HOME", home_.string());
        const FakeZenity zenity(zenityHome, 0, FakeZenity::Window::staysOpen);
        const auto errors = home_ / "errors.txt";
        child_ = startApp({}, errors);
        ASSERT_GT(child_, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::optional<pid_t> shown;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            for (const pid_t process : apptest::descendantsOf(child_))
                if (const auto status = quorbel::foundation::processStatus(process);
                    status && status->name == "sleep")
                    shown = process;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(shown) << "zenity showed no window: " << read(errors);
        ::kill(*shown, c.signal);
        const auto ended = waitForStartEnd();
        ASSERT_TRUE(ended) << "the start went on waiting for a window";
        child_ = -1;
        const auto printed = read(errors);
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kAlreadyRunningStatus)
            << printed;
        EXPECT_EQ(zenity.windows().size(), 1u) << "tried again";
        EXPECT_EQ(printed, "quorbel: already running for this home folder\n" + c.said);
    }
}

TEST_F(MessageWindowTest, AHeadlessStartDoesNotLookAtTheDisplay) {
    const auto otherInstance = anotherInstance();
    ASSERT_TRUE(compositor().listening());
    const auto [status, printed, output] = runToEnd({"--headless", "--frames", "1"});
    EXPECT_EQ(status, StartRefusal::kAlreadyRunningStatus) << printed;
    EXPECT_EQ(compositor().takeConnections(), 0) << "a headless start connected to the display";
    // As a desktop start looks.
    EXPECT_TRUE(quorbel::ui::SDLHost::displayAvailable());
    EXPECT_EQ(compositor().takeConnections(), 1);
}

// SDL's own window, from a process SDL forks, on an X server of the test's own: the only message windows
// there are its start's.
class MessageWindowProcessTest : public apptest::AppStartFixture {
protected:
    void SetUp() override {
        AppStartFixture::SetUp();
        if (display_.name().empty())
            GTEST_SKIP() << "no X server of the test's own";
        environment_ = std::make_unique<quorbel::foundation::testing::TemporaryHome>();
        environment_->setVariable("QUORBEL_HOME", home_.string());
        environment_->setVariable("DISPLAY", display_.name());
        environment_->setVariable("WAYLAND_DISPLAY", std::nullopt);
    }
    void TearDown() override {
        environment_.reset();
        AppStartFixture::TearDown();
    }

    // The started app's window process and the process SDL forked to show its window, once the window
    // shows (within a minute); empty when it never does.
    std::vector<pid_t> shownWindowGroup(const apptest::MessageWindows& messageWindows) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<pid_t> group;
        while (!((group = apptest::descendantsOf(child_)).size() >= 2 && messageWindows.shown())) {
            if (std::chrono::steady_clock::now() >= deadline)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return group;
    }

    apptest::PrivateDisplay display_;
    std::unique_ptr<quorbel::foundation::testing::TemporaryHome> environment_;
};

// A termination signal whoever started the app left ignored (SIGHUP under nohup, SIGINT for a shell's
// background job) stays ignored, by the running app and by a refused start, its message window and the
// window's processes: the start or app ends by the next SIGTERM. Not ignored, it ends them as ever.
TEST_F(MessageWindowProcessTest, ATerminationSignalTheAppWasStartedIgnoringStaysIgnored) {
    if (!quorbel::ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    enum class Start { refused, running };
    const struct {
        int signal;
        bool ignoredAtStart;
        Start start;
    } cases[] = {
        {SIGHUP, false, Start::refused}, {SIGHUP, true, Start::refused},  {SIGINT, false, Start::refused},
        {SIGINT, true, Start::refused},  {SIGHUP, false, Start::running}, {SIGHUP, true, Start::running},
        {SIGINT, false, Start::running}, {SIGINT, true, Start::running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + (c.ignoredAtStart ? " ignored at the start" : "") +
                     (c.start == Start::refused ? ", a refused start" : ", a running app"));
        if (c.start == Start::running && !quorbel::gpu::Device::systemDefault())
            GTEST_SKIP() << "no Vulkan device for the app to run on";
        const auto otherInstance = c.start == Start::refused ? anotherInstance() : nullptr;
        apptest::StartedAs how;
        how.errors = home_ / "errors.txt";
        if (c.ignoredAtStart)
            how.signalsIgnored = {c.signal};
        child_ = startApp(c.start == Start::refused ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"--headless"},
                          how);
        ASSERT_GT(child_, 0);
        // What the signal reaches: the start and its window's processes once the window shows, or the app
        // once it runs, which it knows by its handlers.
        std::vector<pid_t> reached = {child_};
        if (c.start == Start::refused) {
            const auto group = shownWindowGroup(messageWindows);
            ASSERT_FALSE(group.empty()) << "the start showed no message window: " << read(how.errors);
            reached.insert(reached.end(), group.begin(), group.end());
        } else {
            const auto running = [&] {
                for (const int signal : {SIGTERM, SIGINT, SIGHUP})
                    if (!apptest::handles(child_, signal) && !apptest::ignores(child_, signal))
                        return false;
                return true;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!running() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(running()) << "the app did not run: " << read(how.errors);
        }
        if (c.ignoredAtStart) {
            for (const pid_t process : reached) {
                EXPECT_TRUE(apptest::ignores(process, c.signal)) << "process " << process;
                ::kill(process, c.signal);
            }
            ::kill(child_, SIGTERM);
        } else {
            ::kill(child_, c.signal);
        }
        const auto ended = waitForStartEnd();
        ASSERT_TRUE(ended) << "it went on after the signal: " << read(how.errors);
        child_ = -1;
        const auto printed = read(how.errors);
        if (c.start == Start::running) {
            EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "saved and ended: " << printed;
            continue;
        }
        const int endedBy = c.ignoredAtStart ? SIGTERM : c.signal;
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == endedBy)
            << (WIFSIGNALED(*ended) ? sigabbrev_np(WTERMSIG(*ended)) : "exited") << ": " << printed;
        EXPECT_EQ(printed, "quorbel: already running for this home folder\n");
        const auto goneBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto gone = [&] {
            return !messageWindows.shown() && std::all_of(reached.begin(), reached.end(), apptest::hasEnded);
        };
        while (!gone() && std::chrono::steady_clock::now() < goneBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(gone()) << "the window outlived its start";
    }
}

// A top-level window titled "Quorbel", mapped on `display` (an X connection of the test's own).
::Window mapTitledWindow(Display* display) {
    const ::Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 60, 0, 0, 0xFFFFFF);
    XStoreName(display, window, "Quorbel");
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// A first instance's window, or any other "Quorbel" on screen before the message window was asked for, is not
// the message window: counted, it would stand for a window that never shows.
TEST_F(MessageWindowProcessTest, TheSightingCountsOnlyAWindowThatCameAfterItBegan) {
    const std::unique_ptr<Display, int (*)(Display*)> shower(XOpenDisplay(display_.name().c_str()),
                                                             &XCloseDisplay);
    const std::unique_ptr<Display, int (*)(Display*)> looker(XOpenDisplay(display_.name().c_str()),
                                                             &XCloseDisplay);
    ASSERT_TRUE(shower && looker);
    const auto viewable = [&](::Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(looker.get(), window, &attributes) && attributes.map_state == IsViewable;
    };
    const auto waitFor = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return condition();
    };
    const ::Window before = mapTitledWindow(shower.get());
    ASSERT_TRUE(waitFor([&] { return viewable(before); }));

    const MessageWindowSighting sighting(looker.get(), "Quorbel");
    EXPECT_FALSE(sighting.seen()) << "a window that was there before counted";
    const ::Window after = mapTitledWindow(shower.get());
    ASSERT_TRUE(waitFor([&] { return viewable(after); }));
    EXPECT_TRUE(waitFor([&] { return sighting.seen(); })) << "the new window was not seen";
}

// The time a window has to show is not the time a person has to read it.
TEST_F(MessageWindowProcessTest, AShownWindowWaitsForItsOKLongAfterItsTimeToShow) {
    if (!quorbel::ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    const auto otherInstance = anotherInstance();
    const auto errors = home_ / "errors.txt";
    child_ = startApp({}, errors);
    ASSERT_GT(child_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!messageWindows.shown() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(messageWindows.shown()) << "the start showed no message window: " << read(errors);
    const auto group = apptest::descendantsOf(child_);
    std::this_thread::sleep_for(std::chrono::seconds(15));
    EXPECT_TRUE(messageWindows.shown()) << read(errors);
    EXPECT_FALSE(waitForEnd(child_, std::chrono::seconds(0))) << read(errors);
    ::kill(child_, SIGTERM);
    const auto ended = waitForEnd(child_, std::chrono::seconds(60));
    ASSERT_TRUE(ended);
    child_ = -1;
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM);
    // Killed as the start ended, the group's processes end once the system gets to them.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto groupGone = [&] { return std::all_of(group.begin(), group.end(), apptest::hasEnded); };
    while (!groupGone() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(groupGone());
}

// However the app was started (by its file, through the system's loader, by a link from another folder), its
// message window is shown by the window's own program, found beside the app's file, and each of the window's
// processes carries that program's name.
TEST_F(MessageWindowProcessTest, TheWindowsProgramIsFoundAndNamedHoweverTheAppWasStarted) {
    if (!quorbel::ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    const auto otherInstance = anotherInstance();
    const auto link = environment_->path() / "bin" / "quorbel";
    fs::create_directories(link.parent_path());
    fs::create_symlink(QUORBEL_APP_BINARY, link);
    const fs::path loader = "/lib64/ld-linux-x86-64.so.2";
    const struct {
        const char* name;
        std::optional<fs::path> launcher;
        std::optional<fs::path> appPath;
    } cases[] = {
        {"by its file", std::nullopt, std::nullopt},
        {"through the system's loader", loader, std::nullopt},
        {"by a link in another folder", std::nullopt, link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.launcher && !fs::exists(*c.launcher))
            continue;
        apptest::StartedAs how;
        how.errors = home_ / "errors.txt";
        how.launcher = c.launcher;
        how.appPath = c.appPath;
        child_ = startApp({}, how);
        ASSERT_GT(child_, 0);
        const std::vector<pid_t> group = shownWindowGroup(messageWindows);
        ASSERT_FALSE(group.empty()) << "the start showed no message window: " << read(how.errors);
        for (const pid_t process : group) {
            const auto status = quorbel::foundation::processStatus(process);
            ASSERT_TRUE(status);
            EXPECT_EQ(status->name.rfind("quorbel", 0), 0u) << status->name;
        }
        ::kill(child_, SIGTERM);
        const auto ended = waitForStartEnd();
        ASSERT_TRUE(ended) << "the start went on after SIGTERM";
        child_ = -1;
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM) << read(how.errors);
        const auto goneBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (messageWindows.shown() && std::chrono::steady_clock::now() < goneBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(messageWindows.shown()) << "the window outlived its start";
    }
}

TEST_F(MessageWindowProcessTest, AWindowWhoseProcessIsKilledStoppedOrCrashedGoesWithItsWholeGroupForGood) {
    if (!quorbel::ui::SDLHost::displayAvailable())
        GTEST_SKIP() << "no display for the message window";
    const apptest::MessageWindows messageWindows;
    const auto otherInstance = anotherInstance();
    const NoCoreFiles noCoreFiles;
    const struct {
        const char* name;
        bool sdlsOwn; // the process SDL forked to show the window, not the window's process
        int signal;
        std::string said;
    } cases[] = {
        {"the window's process killed", false, SIGKILL, "quorbel: the message window was ended by SIGKILL\n"},
        {"the window's process terminated", false, SIGTERM,
         "quorbel: the message window was ended by SIGTERM\n"},
        {"the window's process stopped", false, SIGSTOP,
         "quorbel: the message window was stopped (SIGSTOP)\n"},
        {"SDL's window process stopped", true, SIGSTOP,
         "quorbel: the message window was stopped (SIGSTOP)\n"},
        // A crash is an abort: AddressSanitizer turns a SIGSEGV into an exit of its own.
        {"the window's process crashed", false, SIGABRT, "quorbel: the message window crashed (SIGABRT)\n"},
        {"SDL's window process killed", true, SIGKILL, "quorbel: the message window was ended by SIGKILL\n"},
        {"SDL's window process terminated", true, SIGTERM,
         "quorbel: the message window was ended by SIGTERM\n"},
        {"SDL's window process crashed", true, SIGABRT, "quorbel: the message window crashed (SIGABRT)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto errors = home_ / "errors.txt";
        child_ = startApp({}, errors);
        ASSERT_GT(child_, 0);
        const std::vector<pid_t> group = shownWindowGroup(messageWindows);
        ASSERT_FALSE(group.empty()) << "the start showed no message window: " << read(errors);
        const auto windowProcess = quorbel::foundation::childProcesses(child_);
        ASSERT_EQ(windowProcess.size(), 1u);
        const auto sdlsProcess = quorbel::foundation::childProcesses(windowProcess[0]);
        ASSERT_EQ(sdlsProcess.size(), 1u);

        ::kill(c.sdlsOwn ? sdlsProcess[0] : windowProcess[0], c.signal);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto groupGone = [&] { return std::all_of(group.begin(), group.end(), apptest::hasEnded); };
        while (!(groupGone() && !messageWindows.shown()) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(groupGone()) << "processes of the window's group are left";
        EXPECT_FALSE(messageWindows.shown()) << "a window is left";
        // Not tried again: a window tried again would wait for its OK.
        const auto ended = waitForStartEnd();
        ASSERT_TRUE(ended) << "the start went on waiting for the window";
        child_ = -1;
        const auto printed = read(errors);
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == StartRefusal::kAlreadyRunningStatus)
            << "the start ended with its own status: " << printed;
        EXPECT_FALSE(messageWindows.shown()) << "the window was shown again";
        EXPECT_EQ(printed, "quorbel: already running for this home folder\n" + c.said);
    }
}

} // namespace
