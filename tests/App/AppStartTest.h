#pragma once

// The whole app started as a person starts it, on a home folder of its own, and the message windows its
// starts show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ProcessStatus.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace apptest {

// A window property's bytes; empty when the window has none.
inline std::string windowProperty(Display* display, ::Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data) {
        value.assign(reinterpret_cast<const char*>(data), format == 32 ? count * sizeof(long) : count);
        XFree(data);
    }
    return value;
}

// Message windows titled "Quorbel" on the display (the app's own window is no dialog). One connection
// for all the looks, made before the start that is looked at: a client connecting again and again keeps
// a loaded X server from taking the message window's own connection, and an X server without other
// clients resets as each look's connection leaves.
class MessageWindows {
public:
    MessageWindows() : display_(XOpenDisplay(nullptr)), previousHandler_(XSetErrorHandler(&ignoreError)) {}
    ~MessageWindows() {
        if (display_)
            XCloseDisplay(display_);
        XSetErrorHandler(previousHandler_);
    }
    MessageWindows(const MessageWindows&) = delete;
    MessageWindows& operator=(const MessageWindows&) = delete;

    bool shown() const {
        if (!display_)
            return false;
        const Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned count = 0;
        bool shown = false;
        if (XQueryTree(display_, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !shown; ++i) {
                XWindowAttributes attributes{};
                const auto type = windowProperty(display_, children[i], "_NET_WM_WINDOW_TYPE");
                shown = XGetWindowAttributes(display_, children[i], &attributes) &&
                        attributes.map_state == IsViewable &&
                        windowProperty(display_, children[i], "_NET_WM_NAME") == "Quorbel" &&
                        type.size() >= sizeof(long) &&
                        *reinterpret_cast<const long*>(type.data()) == long(dialog);
            }
            XFree(children);
        }
        return shown;
    }

private:
    // A window that goes while it is looked at is no failure of the test.
    static int ignoreError(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    XErrorHandler previousHandler_;
};

// Where a started app's standard files go, and as whom it runs.
struct StartedAs {
    std::filesystem::path errors = "/dev/null";
    std::filesystem::path output = "/dev/null";
    // A terminal that is the start's own (its standard files and controlling terminal, in a session of its
    // own) instead of errors and output.
    std::optional<std::filesystem::path> terminal;
    // Another user to run as; only root can.
    std::optional<uid_t> user;
    // Started with SIGCHLD ignored, as some launchers leave it.
    bool childEndsIgnored = false;
    // Started with these signals ignored, as nohup leaves SIGHUP and a shell a background job's SIGINT.
    std::vector<int> signalsIgnored = {};
    // A program that runs the app's file (the system's dynamic loader), or a path to run the app by (a link
    // to it), instead of the app's file itself.
    std::optional<std::filesystem::path> launcher = std::nullopt;
    std::optional<std::filesystem::path> appPath = std::nullopt;
    // Name-service settings the start sees in place of /etc/resolv.conf, in a mount namespace of its own;
    // a start that cannot have one ends with kNotIsolatedStatus.
    std::optional<std::filesystem::path> resolverSettings = std::nullopt;
};

// The app started on a private home folder, as a user would start it.
class AppStartFixture : public ::testing::Test {
protected:
    // The status of a start whose program could not be run (as another user who may not reach it).
    static constexpr int kNotRunStatus = 127;
    static constexpr int kNotIsolatedStatus = 77;

    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("quorbel-instance-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        previousHome_ = std::getenv("QUORBEL_HOME") ? std::getenv("QUORBEL_HOME") : "";
        ::setenv("QUORBEL_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::setenv("QUORBEL_HOME", previousHome_.c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    // Starts the app with `arguments`, its error output going to `errors`.
    pid_t startApp(const std::vector<std::string>& arguments, const std::filesystem::path& errors,
                   const std::filesystem::path& output = "/dev/null") {
        StartedAs how;
        how.errors = errors;
        how.output = output;
        return startApp(arguments, how);
    }
    pid_t startApp(const std::vector<std::string>& arguments, const StartedAs& how) {
        std::vector<std::string> words;
        if (how.launcher)
            words.push_back(how.launcher->string());
        words.push_back(how.appPath.value_or(QUORBEL_APP_BINARY).string());
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string errors = how.terminal ? how.terminal->string() : how.errors.string();
        const std::string output = how.terminal ? how.terminal->string() : how.output.string();
        const std::string input = how.terminal ? how.terminal->string() : "/dev/null";
        // Closed by the child as its program runs (or as it ends without): a signal sent once this returns
        // reaches the app, never a fork still carrying this process's handlers.
        int running[2];
        if (::pipe2(running, O_CLOEXEC) != 0)
            return -1;
        // Only calls a forked child of a process with threads may make, until the program runs.
        const pid_t pid = ::fork();
        if (pid != 0) {
            ::close(running[1]);
            char none;
            while (pid > 0 && ::read(running[0], &none, 1) < 0 && errno == EINTR) {
            }
            ::close(running[0]);
            return pid;
        }
        if (how.terminal)
            ::setsid(); // the terminal opened next becomes its controlling terminal
        const auto use = [](const std::string& path, int descriptor, int flags) {
            const int opened = ::open(path.c_str(), flags, 0600);
            if (opened < 0 || ::dup2(opened, descriptor) < 0)
                ::_exit(kNotRunStatus);
            if (opened != descriptor)
                ::close(opened);
        };
        use(input, STDIN_FILENO, how.terminal ? O_RDWR : O_RDONLY);
        use(output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        use(errors, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        if (how.user) {
            const gid_t group = *how.user;
            if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                ::setresuid(*how.user, *how.user, *how.user) != 0)
                ::_exit(kNotRunStatus);
        }
        if (how.childEndsIgnored)
            ::signal(SIGCHLD, SIG_IGN); // kept across exec
        for (const int signal : how.signalsIgnored)
            ::signal(signal, SIG_IGN);
        if (how.resolverSettings &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(how.resolverSettings->c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0))
            ::_exit(kNotIsolatedStatus);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(kNotRunStatus);
    }
    // How `pid` ended (waitpid's status); none when it still runs after `limit`.
    static std::optional<int> waitForEnd(pid_t pid, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid)
                return status;
            if (ended < 0)
                return std::nullopt;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // How the start child_ ended, waiting up to a minute. One still waiting then is killed with its message
    // window's group; TearDown reaps it.
    std::optional<int> waitForStartEnd() {
        const auto ended = waitForEnd(child_, std::chrono::seconds(60));
        if (!ended) {
            for (const pid_t window : quorbel::foundation::childProcesses(child_))
                ::kill(-window, SIGKILL);
            ::kill(child_, SIGKILL);
        }
        return ended;
    }
    // A start that should end by itself and has not by then is waiting for something: a message window's
    // OK, most likely.
    static constexpr std::chrono::seconds kStartEndLimit{90};
    // Runs the app with `arguments` until it ends: its exit status (-1 when it did not start or did not
    // exit) and what it printed as errors and output. A start still running after kStartEndLimit is killed
    // and fails the test.
    struct Ended {
        int status;
        std::string errors;
        std::string output;
    };
    Ended runToEnd(const std::vector<std::string>& arguments, std::optional<uid_t> user = std::nullopt) {
        const auto prefix =
            std::filesystem::temp_directory_path() / ("quorbel-instance-" + std::to_string(::getpid()));
        StartedAs how;
        how.errors = prefix.string() + "-errors";
        how.output = prefix.string() + "-output";
        how.user = user;
        const pid_t app = startApp(arguments, how);
        EXPECT_GT(app, 0) << "the app could not be started";
        std::optional<int> status;
        if (app > 0) {
            status = waitForEnd(app, kStartEndLimit);
            if (!status) {
                ::kill(app, SIGKILL);
                ::waitpid(app, nullptr, 0);
                ADD_FAILURE() << "the start did not end within " << kStartEndLimit.count()
                              << " s (did it open a message window?): " << read(how.errors);
            }
        }
        Ended ended{status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, read(how.errors),
                    read(how.output)};
        std::filesystem::remove(how.errors);
        std::filesystem::remove(how.output);
        return ended;
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path home_;
    std::string previousHome_;
    pid_t child_ = -1;
};

} // namespace apptest
