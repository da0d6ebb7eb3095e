// The help desk's new request form in a window a person makes taller: the message area takes the room the
// window gains, keeping its place under the subject and its margin above the window's bottom.
#include <gtest/gtest.h>

#include <memory>

#include "App/SupportDetailsViewController.h"
#include "HelpDeskTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/services/helpdesk/RequestListViewController.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/NavigationController.h"

using namespace quorbel;
namespace hd = quorbel::services::helpdesk;

namespace {

class HelpDeskMessageAreaTest : public apptest::HelpDeskTest {
protected:
    HelpDeskMessageAreaTest() : HelpDeskTest(ui::kMinimumWindowSize) {}
};

TEST_F(HelpDeskMessageAreaTest, TheMessageAreaGrowsWithTheWindow) {
    // A stored address: the help desk opens on the request list, whose "New request" opens the form.
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    SupportDetailsViewController::presentHelpDesk(host, "Support");
    advance(1);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
    ASSERT_TRUE(navigation);
    auto list = std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    list->onNewRequest();
    advance(1);
    auto form = std::dynamic_pointer_cast<hd::NewRequestViewController>(navigation->topViewController());
    ASSERT_TRUE(form);

    struct Measured {
        double windowHeight;
        ui::Rect area; // in window coordinates
    };
    const auto measure = [&] {
        window_->layoutIfNeeded();
        const auto& field = *form->messageField();
        return Measured{window_->bounds().size.height, field.convert(field.bounds(), nullptr)};
    };
    const Measured shortest = measure();
    ui::transitionWindowToSize(*window_, {ui::kMinimumWindowSize.width, 1000});
    advance(1);
    const Measured tall = measure();
    ASSERT_EQ(tall.windowHeight, 1000);

    for (const auto& [name, measured] :
         {std::pair{"the shortest window", shortest}, std::pair{"a tall one", tall}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(measured.area.height(), 0);
        EXPECT_LE(measured.area.maxY(), measured.windowHeight) << "the area runs past the window";
    }
    EXPECT_DOUBLE_EQ(tall.area.minY(), shortest.area.minY()) << "the area moved";
    EXPECT_NEAR(tall.area.height() - shortest.area.height(), tall.windowHeight - shortest.windowHeight, 0.5)
        << "the area did not take the room the window gained";
}

} // namespace
