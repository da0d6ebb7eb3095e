/*
 * Checks that the help desk, analytics platform and social launch clients each append their calls
 * as JSON lines to files in the folder named by QUORBEL_SERVICES_LOG, and that none of those files
 * holds the key values passed in. It also checks that the help desk provider accepts an absent
 * core, that an identity survives a re-initialization, and that the outbox returns submitted
 * requests in order. The fixture gives each test its own folder and resets the core and provider
 * before each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/services/AnalyticsPlatform.h"
#include "platform/services/EventLog.h"
#include "platform/services/SocialLaunchHook.h"
#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/services/helpdesk/HelpDeskOutbox.h"
#include "platform/services/helpdesk/HelpDeskProvider.h"

using namespace quorbel::services;
using namespace quorbel::services::helpdesk;

namespace {

// Service logs in a folder of the test's own.
class ServiceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins gtest's random seed and the test's name, so tests do not share log
        // files. It is removed first so that leftover files cannot satisfy the later find checks.
        folder = std::filesystem::temp_directory_path() /
                 ("quorbel-services-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // The final argument 1 overwrites any value already in the environment.
        setenv("QUORBEL_SERVICES_LOG", folder.c_str(), 1);
        HelpDeskCore::resetForTesting();
        HelpDeskProvider::resetForTesting();
    }
    void TearDown() override {
        // Both variables are unset, including the outbox path that only one test sets, so neither
        // leaks into later tests.
        unsetenv("QUORBEL_SERVICES_LOG");
        unsetenv("QUORBEL_HELPDESK_OUTBOX");
        std::filesystem::remove_all(folder);
    }
    // A file that is missing reads as an empty string, so the find checks that expect a match then
    // fail.
    std::string read(const std::string& file) {
        std::ifstream in(folder / file);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path folder;
};

TEST_F(ServiceLogTest, LaunchClientsRecordTheirCallsAndNeverTheirKeys) {
    const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef";
    HelpDeskCore::initialize(secret, "vendor-0123456789abcdef0123", "https://desk.example/account");
    HelpDeskProvider::initialize(HelpDeskCore::instance());
    // The app id variable is set only around configure and is unset right after, so no other test
    // sees it.
    setenv("QUORBEL_ANALYTICS_PLATFORM_APP_ID", secret.c_str(), 1);
    AnalyticsPlatform::shared().configure();
    unsetenv("QUORBEL_ANALYTICS_PLATFORM_APP_ID");
    SocialLaunchHook::shared().applicationDidFinishLaunching(
        {{{"url", "https://x.example/?token=" + secret}}});

    auto helpdesk = read("helpdesk.jsonl");
    EXPECT_NE(helpdesk.find("\"call\":\"initialize\""), std::string::npos);
    EXPECT_NE(helpdesk.find("\"call\":\"providerInitialize\""), std::string::npos);
    // The initialize line must come before the providerInitialize line, matching the order of the
    // calls above.
    EXPECT_LT(helpdesk.find("\"initialize\""), helpdesk.find("\"providerInitialize\""));
    EXPECT_NE(read("analytics-platform.jsonl").find("\"configure\""), std::string::npos);
    EXPECT_NE(read("social.jsonl").find("didFinishLaunching"), std::string::npos);
    // Each of the three log files is searched for the whole key value.
    for (const auto& file : {"helpdesk.jsonl", "analytics-platform.jsonl", "social.jsonl"})
        EXPECT_EQ(read(file).find(secret), std::string::npos) << file << " holds a secret";
    EXPECT_TRUE(HelpDeskProvider::isInitialized());
    EXPECT_EQ(HelpDeskProvider::core(), HelpDeskCore::instance());
}

TEST_F(ServiceLogTest, ProviderAcceptsAnAbsentCoreAndIdentityPersists) {
    // A null core is accepted: the provider reports itself initialized, while core() stays empty.
    HelpDeskProvider::initialize(nullptr);
    EXPECT_TRUE(HelpDeskProvider::isInitialized());
    EXPECT_FALSE(HelpDeskProvider::core());

    HelpDeskCore::initialize("a", "b", "c");
    HelpDeskCore::instance()->setIdentity({"Ana", ""});
    // Resetting and initializing again stands in for the next launch. The identity read back must
    // therefore come from storage that the reset does not clear.
    HelpDeskCore::resetForTesting();
    HelpDeskCore::initialize("a", "b", "c"); // the next launch
    auto identity = HelpDeskCore::instance()->identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, (AnonymousIdentity{"Ana", ""}));
}

TEST_F(ServiceLogTest, OutboxKeepsRequestsInOrderAtTheConfiguredPlace) {
    auto place = folder / "elsewhere" / "outbox.jsonl";
    // The environment variable chooses where the outbox lives, and a default-constructed outbox
    // must report that path.
    setenv("QUORBEL_HELPDESK_OUTBOX", place.c_str(), 1);
    HelpDeskOutbox outbox;
    EXPECT_EQ(outbox.path(), place);
    // A message with quotes and a trailing line break must come back byte for byte.
    ASSERT_TRUE(outbox.submit(
        {"Support", {"ios", "build_7"}, "It crashed \"twice\"\n", AnonymousIdentity{"A", "a@x"}}));
    ASSERT_TRUE(outbox.submit({"Meh", {"ios"}, "meh", std::nullopt}));
    // A line that is not JSON is appended by hand. requests() must skip it and still return the
    // two real requests.
    std::ofstream(place, std::ios::app) << "not json\n";
    // A second outbox, built from the explicit path, reads back what the first one wrote.
    auto requests = HelpDeskOutbox(place).requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].subject, "Support");
    EXPECT_EQ(requests[0].tags, (std::vector<std::string>{"ios", "build_7"}));
    EXPECT_EQ(requests[0].message, "It crashed \"twice\"\n");
    EXPECT_EQ(requests[0].requester, (AnonymousIdentity{"A", "a@x"}));
    EXPECT_EQ(requests[1].subject, "Meh");
    EXPECT_FALSE(requests[1].requester);
}

} // namespace
