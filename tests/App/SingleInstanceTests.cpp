#include <gtest/gtest.h>

#include "App/SingleInstanceLock.h"
#include "platform/gpu/Device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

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

// The app started on a private home folder, as a user would start it twice.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("quorbel-instance-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        previousHome_ = std::getenv("QUORBEL_HOME") ? std::getenv("QUORBEL_HOME") : "";
        ::setenv("QUORBEL_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::setenv("QUORBEL_HOME", previousHome_.c_str(), 1);
        fs::remove_all(home_);
    }
    // Starts the app with `arguments`, its error output going to `errors`.
    pid_t startApp(const std::vector<std::string>& arguments, const fs::path& errors) {
        std::vector<std::string> words = {QUORBEL_APP_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }
    static int exitStatus(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path home_;
    std::string previousHome_;
    pid_t child_ = -1;
};

TEST_F(SingleInstanceTest, ASecondStartOnTheSameHomeSaysSoAndTouchesNothing) {
    auto first = SingleInstanceLock::make(SingleInstanceLock::defaultPath());
    ASSERT_TRUE(first);
    EXPECT_FALSE(SingleInstanceLock::make(SingleInstanceLock::defaultPath())) << "the lock is exclusive";
    const auto before = listing(home_);
    const auto errors = fs::temp_directory_path() / ("quorbel-instance-errors-" + std::to_string(::getpid()));
    const pid_t second = startApp({"--headless", "--frames", "1"}, errors);
    ASSERT_GT(second, 0);
    const int status = exitStatus(second);
    const auto printed = read(errors);
    fs::remove(errors);
    EXPECT_NE(status, 0);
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
        held = !SingleInstanceLock::make(SingleInstanceLock::defaultPath());
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(held) << "the app never took the lock: " << read(errors);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
    EXPECT_TRUE(SingleInstanceLock::make(SingleInstanceLock::defaultPath())) << "a killed app still holds it";
}

} // namespace
