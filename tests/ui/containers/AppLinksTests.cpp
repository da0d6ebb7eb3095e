#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "../UiTestSupport.h"
#include "platform/ui/containers/AppLinks.h"

namespace quorbel::ui {
namespace {

// The desktop's opener replaced, through PATH, by a script that keeps its arguments and ends with a chosen
// status; the rest of the environment as it was.
class DesktopOpenerTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("quorbel-opener-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", folder_.c_str(), 1);
        AppLinks::setHandlerLookupForTesting([](const std::string&) { return true; });
    }
    void TearDown() override {
        AppLinks::setHandlerLookupForTesting(nullptr);
        ::setenv("PATH", savedPath_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        UiTest::TearDown();
    }
    // An opener that writes "<argument count> <first argument>" and exits with `status`; none at all
    // without a status.
    void installOpener(std::optional<int> status) {
        const auto script = folder_ / "xdg-open";
        std::filesystem::remove(script);
        if (!status)
            return;
        std::ofstream(script) << "#!/bin/sh\necho \"$# $1\" > '" << (folder_ / "args").string() << "'\nexit "
                              << *status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // What the opener reported, once it has (on the main queue).
    std::optional<bool> open(const std::string& url) {
        std::optional<bool> opened;
        AppLinks::open(url, [&](bool result) { opened = result; });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!opened && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            drain();
        }
        return opened;
    }
    std::string arguments() const {
        std::string line;
        std::getline(std::ifstream(folder_ / "args"), line);
        return line;
    }

    std::filesystem::path folder_;
    std::string savedPath_;
};

TEST_F(DesktopOpenerTest, TheOpenersExitStatusSaysWhetherTheLinkOpened) {
    struct Case {
        std::optional<int> status;
        bool opened;
    } cases[] = {{0, true}, {3, false}, {4, false}, {std::nullopt, false}};
    for (const char* url :
         {"https://example.org/quorbel/tutorials?ref=about", "instagram://user?username=q"}) {
        for (const auto& c : cases) {
            installOpener(c.status);
            std::filesystem::remove(folder_ / "args");
            const auto opened = open(url);
            ASSERT_TRUE(opened) << url << ": never reported";
            EXPECT_EQ(*opened, c.opened) << url << " exit " << c.status.value_or(-1);
            if (c.status) {
                EXPECT_EQ(arguments(), std::string("1 ") + url) << "the link is the one argument";
            }
        }
    }
    // Refused links never reach the opener.
    installOpener(0);
    std::filesystem::remove(folder_ / "args");
    EXPECT_EQ(open("file:///etc/passwd"), false);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "args"));
}

} // namespace
} // namespace quorbel::ui
