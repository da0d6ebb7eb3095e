#include <gtest/gtest.h>

#include <cstdlib>

#include "App/SupportDetailsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/services/helpdesk/HelpDeskProvider.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/services/helpdesk/RequestListViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/TextField.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/ui/GpuUiTestSupport.h"

using namespace quorbel;
namespace hd = quorbel::services::helpdesk;

namespace {

class HelpDeskContactTest : public ui::testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        setenv("QUORBEL_SERVICES_LOG", (home.path() / "services").c_str(), 1);
        hd::HelpDeskCore::resetForTesting();
        ui::WindowOptions options; // the app's window, so the bar's titles have their real room
        options.headless = true;
        options.size = ui::Size{375, 667};
        options.scale = 2;
        window_ = ui::Window::make(options);
        host = std::make_shared<ui::ViewController>();
        window_->setRootViewController(host);
        window_->makeKeyAndVisible();
        drain();
    }
    void TearDown() override {
        unsetenv("QUORBEL_SERVICES_LOG");
        hd::HelpDeskCore::resetForTesting();
        GpuUiTest::TearDown();
    }
    std::shared_ptr<ui::NavigationController> open(const std::string& subject) {
        SupportDetailsViewController::presentHelpDesk(host, subject);
        advance(1);
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
        if (navigation) {
            EXPECT_EQ(navigation->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
        }
        return navigation;
    }
    void close() {
        host->dismiss(false);
        advance(1);
    }

    modeltest::TempHome home;
    std::shared_ptr<ui::ViewController> host;
};

TEST_F(HelpDeskContactTest, FirstUseAsksOnceEvenForEmptyFieldsThenGoesStraightToTheList) {
    hd::HelpDeskCore::initialize("a", "b", "c");
    auto navigation = open("Meh");
    ASSERT_TRUE(navigation);
    auto form =
        std::dynamic_pointer_cast<SupportDetailsViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(form);
    form->submit();
    advance(1);
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.nameField"), "");
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.emailField"), "");
    EXPECT_EQ(hd::HelpDeskCore::instance()->identity(), (hd::AnonymousIdentity{"", ""}));
    ASSERT_EQ(navigation->viewControllers().size(), 2u) << "the list goes above the form";
    EXPECT_EQ(navigation->viewControllers()[0], form);
    auto list = std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers()[1]);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->configuration().subject, "Support") << "the form always writes about Support";
    EXPECT_EQ(list->configuration().tags,
              (std::vector<std::string>{"linux", "build_" + foundation::Bundle::main().buildVersion()}))
        << "the platform tag names the system the request comes from";
    close();

    auto again = open("Meh");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->viewControllers().size(), 1u);
    auto direct = std::dynamic_pointer_cast<hd::RequestListViewController>(again->viewControllers().front());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->configuration().subject, "Meh");
}

TEST_F(HelpDeskContactTest, AStoredAddressSetsNoIdentity) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    hd::HelpDeskCore::initialize("a", "b", "c");
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front()));
    EXPECT_FALSE(hd::HelpDeskCore::instance()->identity());
}

TEST_F(HelpDeskContactTest, NewRequestFormWritesToTheOutbox) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    auto navigation = open("Support");
    auto list =
        std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front());
    list->onNewRequest();
    advance(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto form = std::dynamic_pointer_cast<hd::NewRequestViewController>(navigation->viewControllers()[1]);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->send()) << "an empty message is not sent";
    form->messageField()->setText("The export stops at 80%");
    EXPECT_TRUE(form->send());
    auto requests = hd::HelpDeskOutbox().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].subject, "Support");
    EXPECT_EQ(requests[0].message, "The export stops at 80%");
}

TEST_F(HelpDeskContactTest, SentRequestsAreListedNewestFirstFromTheTopAndTheBarTitlesFit) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    auto list =
        std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(list);
    window_->layoutIfNeeded();
    auto newRequest = navigation->navigationBar()->rightButton();
    EXPECT_EQ(newRequest->currentTitle(), std::optional<std::string>("New request"));
    EXPECT_GE(newRequest->frame().width(), newRequest->intrinsicContentSize().width) << "the title is cut";
    for (const char* message : {"The export stops at 80%", "Layers vanish after undo"}) {
        list->onNewRequest();
        advance(1);
        auto form = std::dynamic_pointer_cast<hd::NewRequestViewController>(navigation->topViewController());
        ASSERT_TRUE(form);
        form->messageField()->setText(message);
        ASSERT_TRUE(form->send());
        navigation->popViewController(false);
        advance(1);
    }
    window_->layoutIfNeeded();
    const auto& rows = list->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2]->text(), "Support: Layers vanish after undo");
    EXPECT_EQ(rows[3]->text(), "Support: The export stops at 80%");
    // One under the other from the top, with no stretch between them.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i]->frame().minY() - rows[i - 1]->frame().maxY(), 12) << rows[i]->text();
    EXPECT_LT(rows[2]->convert(rows[2]->bounds(), nullptr).minY(), 200);
}

} // namespace
