/*
 * Tests UserDefaults as a file of typed values, with each test getting a fresh TemporaryHome whose
 * folder is removed afterwards. Values written by one instance must be read back by another on the
 * same file. Typed getters return an empty optional for a missing key or the wrong type. A failed
 * write must leave the old file and no stray file, and standard() follows the home folder's
 * location.
 */
#include "platform/foundation/UserDefaults.h"

#include "tests/foundation/TemporaryHome.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorbel::foundation;
using quorbel::foundation::testing::TemporaryHome;

namespace {

// Reads the whole file as text so a test can compare it before and after a write.
std::string readText(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

class UserDefaultsTest : public ::testing::Test {
protected:
    // Declared before file because members are built in declaration order and file's initializer
    // calls home.path(). The settings folder under it is not created here.
    TemporaryHome home;
    std::filesystem::path file = home.path() / "settings" / "defaults.json";
};

TEST_F(UserDefaultsTest, EveryTypeSurvivesIntoAnotherInstance) {
    {
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.set("opendProjectUUID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        EXPECT_TRUE(defaults.set("Has closed rate/review", true));
        EXPECT_TRUE(defaults.set("Save Complete Count", 3));
        // Two to the 40th, 1099511627776, needs more than 32 bits.
        EXPECT_TRUE(defaults.set("big", std::int64_t{1} << 40));
        // 801.25 and 0.1 are later compared exactly, so floats and doubles must come back without
        // loss.
        EXPECT_TRUE(defaults.set("memoryWarningUsedMemory", 801.25f));
        EXPECT_TRUE(defaults.set("ratio", 0.1));
        EXPECT_TRUE(defaults.set("bytes", UserDefaults::Data{0, 1, 2, 250, 255}));
        EXPECT_TRUE(defaults.set("names", std::vector<std::string>{"a", "", "ü"}));
        EXPECT_TRUE(defaults.set("support.emailField", ""));
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.string("opendProjectUUID"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(reopened.boolean("Has closed rate/review"), true);
    EXPECT_EQ(reopened.integer("Save Complete Count"), 3);
    EXPECT_EQ(reopened.integer("big"), std::int64_t{1} << 40);
    EXPECT_EQ(reopened.floatValue("memoryWarningUsedMemory"), 801.25f);
    EXPECT_EQ(reopened.doubleValue("ratio"), 0.1);
    EXPECT_EQ(reopened.data("bytes"), (UserDefaults::Data{0, 1, 2, 250, 255}));
    EXPECT_EQ(reopened.stringArray("names"), (std::vector<std::string>{"a", "", "ü"}));
    EXPECT_EQ(reopened.string("support.emailField"), "") << "an empty string is present, not absent";

    EXPECT_TRUE(reopened.removeObject("opendProjectUUID"));
    EXPECT_FALSE(UserDefaults(file).string("opendProjectUUID").has_value());
}

TEST_F(UserDefaultsTest, MissingOrWrongTypeReadsAsAbsent) {
    UserDefaults defaults(file);
    defaults.set("text", "12");
    defaults.set("flag", true);
    defaults.set("count", 12);
    defaults.set("ratio", 1.5);
    defaults.set("bytes", UserDefaults::Data{1});
    defaults.set("names", std::vector<std::string>{"x"});

    EXPECT_FALSE(defaults.string("missing"));
    EXPECT_FALSE(defaults.integer("text"));
    EXPECT_FALSE(defaults.boolean("text"));
    EXPECT_FALSE(defaults.string("count"));
    EXPECT_FALSE(defaults.boolean("count")) << "a number is not a Bool";
    EXPECT_FALSE(defaults.integer("flag"));
    EXPECT_FALSE(defaults.integer("ratio")) << "a fraction never reads as an integer";
    EXPECT_EQ(defaults.doubleValue("count"), 12.0) << "an integer is a number too";
    EXPECT_FALSE(defaults.data("names"));
    EXPECT_FALSE(defaults.stringArray("bytes"));
    EXPECT_FALSE(defaults.data("text"));
    EXPECT_FALSE(defaults.stringArray("text"));
}

TEST_F(UserDefaultsTest, AFailedWriteLeavesTheOldFileIntact) {
    {
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.set("opendProjectUUID", "KEEP-ME"));
    }
    std::string before = readText(file);

    // In a child process, limit file size so the next write fails half-way (as a full disk would).
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit allows 64 bytes beyond the current file, far short of the 100000-character
        // value.
        rlimit limit{static_cast<rlim_t>(before.size() + 64), static_cast<rlim_t>(before.size() + 64)};
        setrlimit(RLIMIT_FSIZE, &limit);
        UserDefaults defaults(file);
        bool written = defaults.set("big", std::string(100000, 'x'));
        bool keptInMemory = defaults.string("big").has_value();
        // The child reports success only if set returned false while the value stayed readable in
        // memory. _exit leaves without running exit handlers inherited from the parent.
        _exit(!written && keptInMemory ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must be reported";

    EXPECT_EQ(readText(file), before);
    EXPECT_EQ(UserDefaults(file).string("opendProjectUUID"), "KEEP-ME");
    int entries = 0;
    // Counts every entry in the settings folder, where only defaults.json may remain.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(UserDefaultsTest, AMalformedFileStartsEmptyAndIsReplacedByTheNextWrite) {
    std::filesystem::create_directories(file.parent_path());
    // Writes cut-off JSON, so the constructor must cope with a file it cannot parse.
    std::ofstream(file) << "{\"opendProjectUUID\": \"trunc";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.string("opendProjectUUID"));
    EXPECT_TRUE(defaults.set("hasShownInstagram", true));
    EXPECT_EQ(UserDefaults(file).boolean("hasShownInstagram"), true);
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheConfigFolderAndFollowItsLocation) {
    auto standard = UserDefaults::standard();
    // The path comes from QUORBEL_HOME, which the fixture's TemporaryHome set to its folder.
    EXPECT_EQ(standard->filePath(), home.path() / "config" / "defaults.json");
    EXPECT_EQ(UserDefaults::standard(), standard);
    standard->set("key", 1);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "config" / "defaults.json"));

    // A second TemporaryHome points QUORBEL_HOME elsewhere until it is destroyed. standard() then
    // gives an instance on the new path that lacks key.
    TemporaryHome other;
    EXPECT_EQ(UserDefaults::standard()->filePath(), other.path() / "config" / "defaults.json");
    EXPECT_FALSE(UserDefaults::standard()->integer("key"));
}

TEST_F(UserDefaultsTest, ReloadSeesWhatAnotherInstanceWrote) {
    UserDefaults first(file);
    UserDefaults second(file);
    second.set("Save Attempt Count", 4);
    // first keeps what it loaded at construction and sees second's write only after reload.
    EXPECT_FALSE(first.integer("Save Attempt Count"));
    first.reload();
    EXPECT_EQ(first.integer("Save Attempt Count"), 4);
}

} // namespace
