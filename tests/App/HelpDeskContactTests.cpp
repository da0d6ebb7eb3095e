/*
 * Tests the help desk as SupportDetailsViewController presents it. On first use it shows a details
 * form; once the name and e-mail keys are stored, even empty, it opens straight on the request
 * list. HelpDeskContactTest opens the help desk over a bare host in a 375 × 667 window and closes
 * it by dismissing the host's presentation. Its tests share state through the UserDefaults keys
 * "support.nameField" and "support.emailField", the outbox that HelpDeskOutbox reads, and the
 * identity held by HelpDeskCore. HelpDeskFlowTest runs the whole app instead, opens the help desk
 * with real taps from About and from the sad card, and checks the first screen with
 * expectListAtOnce.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "App/SupportDetailsViewController.h"
#include "AppRunSupport.h"
#include "Editor/Export/ExportRateViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Export/RateSadView.h"
#include "HelpDeskTestSupport.h"
#include "HomeProjects/About/AboutViewController.h"
#include "HomeProjects/HomeProjectHeader.h"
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
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/Font.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/ui/GpuUiTestSupport.h"

using namespace quorbel;
using apptest::findButton;
namespace hd = quorbel::services::helpdesk;

namespace {

// Where `view` is drawn, in window coordinates.
ui::Rect drawnFrame(const ui::View& view) {
    return view.convert(view.bounds(), nullptr);
}

// True only when `inner` lies wholly within `outer` (touching edges is allowed) and has a positive
// area, so a view collapsed to zero height fails even when it sits inside the window.
bool liesInside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY() && inner.width() > 0 && inner.height() > 0;
}

// Pixels of `image` (drawn at `scale`) inside `area` (points) that stand out from the help desk's near-white
// background: text in black, grey or the bar's blue.
int inkedPixels(const graphics::Image& image, const ui::Rect& area, double scale) {
    int count = 0;
    // Rows and columns are the area's point edges times `scale`, truncated and clamped to the
    // image; an area from y 10 to 20 at scale 2 covers pixel rows 20 to 39.
    for (int y = std::max(0, int(area.minY() * scale));
         y < std::min(image.height(), int(area.maxY() * scale)); ++y)
        for (int x = std::max(0, int(area.minX() * scale));
             x < std::min(image.width(), int(area.maxX() * scale)); ++x) {
            const auto p = image.pixel(x, y);
            // A pixel counts when its darkest channel is below 180: (30, 120, 250) counts, while
            // (200, 200, 200) and white do not.
            count += std::min({int(p.r), int(p.g), int(p.b)}) < 180 ? 1 : 0;
        }
    return count;
}

// Each test gets a fresh help desk core, a services log in its own home and an empty host
// controller, all set up by HelpDeskTest.
class HelpDeskContactTest : public apptest::HelpDeskTest {
protected:
    // The app's window, so the bar's titles have their real room.
    HelpDeskContactTest() : HelpDeskTest({375, 667}) {}

    // Presents the help desk over `host` with `subject`, runs one step so the presentation lands,
    // and returns the presented navigation controller, or null if none came up.
    std::shared_ptr<ui::NavigationController> open(const std::string& subject) {
        SupportDetailsViewController::presentHelpDesk(host, subject);
        advance(1);
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
        // The style is checked only when something was presented; callers assert on the returned
        // pointer themselves.
        if (navigation) {
            EXPECT_EQ(navigation->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
        }
        return navigation;
    }
    // Dismisses without animation, then runs a step so the next open() finds `host` with nothing
    // presented.
    void close() {
        host->dismiss(false);
        advance(1);
    }
};

// With no stored details, the form comes first. Submitting it empty stores both keys as empty
// strings, which is enough to skip the form next time.
TEST_F(HelpDeskContactTest, FirstUseAsksOnceEvenForEmptyFieldsThenGoesStraightToTheList) {
    // The core is initialized before opening, so that submitting the form can give it an identity.
    hd::HelpDeskCore::initialize("a", "b", "c");
    auto navigation = open("Meh");
    ASSERT_TRUE(navigation);
    auto form =
        std::dynamic_pointer_cast<SupportDetailsViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(form);
    window_->layoutIfNeeded();
    ASSERT_EQ(navigation->navigationBar()->leftButton()->currentTitle(), std::optional<std::string>("Close"));
    // The form's Close position is kept so the list's Close can be compared with it when the list
    // is the first screen.
    const auto formsClose = drawnFrame(*navigation->navigationBar()->leftButton());
    // Submit pushes the list above the form, which stays at index 0 so Back can return to it.
    form->submit();
    advance(1);
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.nameField"), "");
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.emailField"), "");
    EXPECT_EQ(hd::HelpDeskCore::instance()->identity(), (hd::AnonymousIdentity{"", ""}));
    ASSERT_EQ(navigation->viewControllers().size(), 2u) << "the list goes above the form";
    EXPECT_EQ(navigation->viewControllers()[0], form);
    auto list = std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers()[1]);
    ASSERT_TRUE(list);
    // The list pushed by the form uses "Support" even though the help desk was opened with "Meh".
    EXPECT_EQ(list->configuration().subject, "Support") << "the form always writes about Support";
    EXPECT_EQ(list->configuration().tags,
              (std::vector<std::string>{"linux", "build_" + foundation::Bundle::main().buildVersion()}))
        << "the platform tag names the system the request comes from";
    window_->layoutIfNeeded();
    EXPECT_EQ(navigation->navigationBar()->leftButton()->currentTitle(), std::optional<std::string>("‹ Back"))
        << "above the form the list has the way back, not a Close";
    close();

    // Both keys are now stored, so the help desk opens on the list alone, and it uses the caller's
    // subject this time.
    auto again = open("Meh");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->viewControllers().size(), 1u);
    auto direct = std::dynamic_pointer_cast<hd::RequestListViewController>(again->viewControllers().front());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->configuration().subject, "Meh");
    window_->layoutIfNeeded();
    EXPECT_EQ(again->navigationBar()->leftButton()->currentTitle(), std::optional<std::string>("Close"));
    EXPECT_EQ(drawnFrame(*again->navigationBar()->leftButton()), formsClose)
        << "the list's Close is not where the form's is";
}

// An address stored by other means skips the form, but nothing was submitted, so the core gets no
// identity.
TEST_F(HelpDeskContactTest, AStoredAddressSetsNoIdentity) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    hd::HelpDeskCore::initialize("a", "b", "c");
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front()));
    EXPECT_FALSE(hd::HelpDeskCore::instance()->identity());
}

// Tab goes from the name to the e-mail field and around again, Shift+Tab back; what is typed lands in the
// field reached, and is what the form stores.
TEST_F(HelpDeskContactTest, TabMovesBetweenTheNameAndEmailFields) {
    hd::HelpDeskCore::initialize("a", "b", "c");
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    auto form =
        std::dynamic_pointer_cast<SupportDetailsViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(form);
    window_->layoutIfNeeded();
    auto name = form->nameField.lock();
    auto email = form->emailField.lock();
    ASSERT_TRUE(name && email);
    // Builds a bare SDL key-down for Tab with the given modifiers and hands it to the shared text
    // input; the result tells whether the input handled it.
    auto tab = [](Uint16 mod) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_TAB;
        event.key.keysym.mod = mod;
        return ui::TextInput::shared().handleSDLEvent(event);
    };
    const ui::Rect nameFrame = drawnFrame(*name);
    // A began and ended touch at the name field's centre is what makes it the first responder, as
    // a real tap would.
    touch(1, ui::TouchPhase::began, {nameFrame.midX(), nameFrame.midY()});
    touch(1, ui::TouchPhase::ended, {nameFrame.midX(), nameFrame.midY()});
    ASSERT_TRUE(name->isFirstResponder());
    // insertText goes to whichever field currently responds, so each string lands where the
    // preceding Tab moved focus.
    ui::TextInput::shared().insertText("Ann");
    EXPECT_TRUE(tab(KMOD_NONE));
    ASSERT_TRUE(email->isFirstResponder());
    ui::TextInput::shared().insertText("ann@example.com");
    EXPECT_TRUE(tab(KMOD_NONE));
    EXPECT_TRUE(name->isFirstResponder());
    // Shift+Tab from the name field wraps back to the e-mail field, just as plain Tab wraps
    // forward from it.
    EXPECT_TRUE(tab(KMOD_LSHIFT));
    EXPECT_TRUE(email->isFirstResponder());
    EXPECT_TRUE(tab(KMOD_LSHIFT));
    EXPECT_TRUE(name->isFirstResponder());
    // Focus is given up before submitting, and the test requires that to succeed.
    EXPECT_TRUE(name->resignFirstResponder());
    form->submit();
    advance(1);
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.nameField"), "Ann");
    EXPECT_EQ(foundation::UserDefaults::standard()->string("support.emailField"), "ann@example.com");
}

// The core is not initialized here; the stored address alone opens the help desk on the list,
// whose "New request" pushes the form.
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
    // An empty message is refused; the single request found afterwards shows that nothing was
    // written for it.
    EXPECT_FALSE(form->send()) << "an empty message is not sent";
    form->messageField()->setText("The export stops at 80%");
    EXPECT_TRUE(form->send());
    // The requests are read through a new HelpDeskOutbox, which is expected to see what send()
    // stored.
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
    // The button must be at least as wide as its title needs; a narrower frame would cut "New
    // request".
    EXPECT_GE(newRequest->frame().width(), newRequest->intrinsicContentSize().width) << "the title is cut";
    for (const char* message : {"The export stops at 80%", "Layers vanish after undo"}) {
        list->onNewRequest();
        advance(1);
        auto form = std::dynamic_pointer_cast<hd::NewRequestViewController>(navigation->topViewController());
        ASSERT_TRUE(form);
        form->messageField()->setText(message);
        ASSERT_TRUE(form->send());
        // Popping without animation returns to the list before the next request is started.
        navigation->popViewController(false);
        advance(1);
    }
    window_->layoutIfNeeded();
    const auto& rows = list->rows();
    // Rows 0 and 1 are the subject and the tags; the two requests follow, with the one sent last
    // first.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2]->text(), "Support: Layers vanish after undo");
    EXPECT_EQ(rows[3]->text(), "Support: The export stops at 80%");
    // One under the other from the top, with no stretch between them.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i]->frame().minY() - rows[i - 1]->frame().maxY(), 12) << rows[i]->text();
    // The newest request starts within 200 points of the window's top.
    EXPECT_LT(rows[2]->convert(rows[2]->bounds(), nullptr).minY(), 200);
}

// A million characters in one paragraph, sent with the form's Send, are stored whole, and the list, on return
// and when the help desk opens again, shows the request as a preview cut with "…" in a row three lines high,
// with the older request drawn right under it.
TEST_F(HelpDeskContactTest, AMillionCharacterRequestIsStoredWholeAndListedAsAFewLines) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    // An older request goes straight into the outbox before the help desk opens, so the long one
    // will be the newest.
    ASSERT_TRUE(
        hd::HelpDeskOutbox().submit({"Support", {"linux"}, "Layers vanish after undo", std::nullopt}));
    std::string million;
    // size() counts bytes, and the segment mixes ASCII with multi-byte UTF-8 sequences, so the
    // message ends at one million bytes or just past it.
    while (million.size() < 1'000'000)
        million += "The export stops at 80% \u05e9\u05dc\u05d5\u05dd e\u0301 \U0001F469\u200D\U0001F467 ";
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    auto list =
        std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(list);
    list->onNewRequest();
    advance(1);
    auto form = std::dynamic_pointer_cast<hd::NewRequestViewController>(navigation->topViewController());
    ASSERT_TRUE(form);
    form->messageField()->setText(million);
    window_->layoutIfNeeded();
    // Send is the bar's right button, touched at its drawn centre so the real touch path sends the
    // form.
    const auto send = drawnFrame(*navigation->navigationBar()->rightButton()).center();
    window_->sendTouches({{1, ui::TouchPhase::began, send}});
    window_->sendTouches({{1, ui::TouchPhase::ended, send}});
    advance(1);
    ASSERT_EQ(navigation->topViewController(), list) << "Send did not return to the list";
    auto requests = hd::HelpDeskOutbox().requests();
    ASSERT_EQ(requests.size(), 2u);
    // == under EXPECT_TRUE keeps a failure from printing a million bytes; only the stored size is
    // shown.
    EXPECT_TRUE(requests[1].message == million) << "stored as " << requests[1].message.size() << " bytes";

    // Used twice, on the list Send returned to and on the list after reopening, so the preview
    // must come from stored requests, not only from the form just used.
    const auto expectPreview = [&](const hd::RequestListViewController& shown, const std::string& when) {
        SCOPED_TRACE(when);
        window_->layoutIfNeeded();
        const auto& rows = shown.rows();
        ASSERT_EQ(rows.size(), 4u);
        const std::string& text = rows[2]->text();
        // rfind(prefix, 0) == 0 is a starts-with check: the preview keeps the message's opening
        // text after "Support: ".
        EXPECT_EQ(text.rfind("Support: The export stops at 80% \u05e9\u05dc\u05d5\u05dd e\u0301 ", 0), 0u);
        EXPECT_LT(text.size(), 4096u) << "the row holds the whole message";
        // The ellipsis is compared over its UTF-8 byte length, so the row must end with exactly
        // that sequence.
        EXPECT_EQ(text.substr(text.size() - std::strlen("…")), "…");
        const double line = rows[2]->font()->lineHeight();
        // With these two bounds the row is three lines plus at most 8 points; a line height of 20
        // allows 60 to 68 points.
        EXPECT_LE(rows[2]->frame().height(), 3 * line + 8);
        EXPECT_GE(rows[2]->frame().height(), 3 * line);
        EXPECT_EQ(rows[3]->text(), "Support: Layers vanish after undo");
        EXPECT_LE(rows[3]->frame().minY() - rows[2]->frame().maxY(), 12);
        window_->setNeedsRedraw();
        auto image = window_->snapshot();
        ASSERT_TRUE(image);
        ui::testing::savePNG(*image, "help-desk-million-" + when + ".png");
        // More than 200 dark pixels inside the row's drawn frame show that the text was rendered,
        // not only laid out.
        EXPECT_GT(inkedPixels(*image, drawnFrame(*rows[2]), window_->scale()), 200)
            << "the preview is not drawn";
    };
    expectPreview(*list, "after-send");
    close();
    auto again = open("Support");
    ASSERT_TRUE(again);
    auto reopened =
        std::dynamic_pointer_cast<hd::RequestListViewController>(again->viewControllers().front());
    ASSERT_TRUE(reopened);
    expectPreview(*reopened, "reopened");
}

// Close on the list as the first screen, touched where it is drawn, slides the help desk away.
TEST_F(HelpDeskContactTest, CloseOnTheListAsFirstScreenDismissesTheHelpDeskAnimated) {
    (void)foundation::UserDefaults::standard()->set("support.emailField", "a@example.com");
    auto navigation = open("Support");
    ASSERT_TRUE(navigation);
    window_->layoutIfNeeded();
    auto close = navigation->navigationBar()->leftButton();
    ASSERT_EQ(close->currentTitle(), std::optional<std::string>("Close"));
    const auto at = drawnFrame(*close).center();
    window_->sendTouches({{1, ui::TouchPhase::began, at}});
    window_->sendTouches({{1, ui::TouchPhase::ended, at}});
    // drain() runs pending work without letting the dismissal finish; only an animated dismissal
    // is still under way at this point.
    drain();
    EXPECT_TRUE(navigation->isBeingDismissed()) << "not animated";
    // One more step ends the animation, after which nothing is presented and the navigation's view
    // has left the window.
    advance(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(navigation->view()->window());
}

using apptest::findView;

// The app itself with an e-mail address stored and two requests sent before, the help desk opened by
// touches from About's contact link and from the sad card's "Write to us".
class HelpDeskFlowTest : public apptest::AppRunTest {
protected:
    // Runs the app with its output kept under "help-desk".
    HelpDeskFlowTest() : AppRunTest("help-desk") {}
    // The address and two requests are stored before the app starts, so each way in opens on the
    // list with both requests.
    void SetUp() override {
        AppRunTest::SetUp();
        // Nothing is stored when the base setup skipped the test.
        if (IsSkipped())
            return;
        (void)foundation::UserDefaults::standard()->set("support.emailField", "ana@example.com");
        for (const char* message : {"The export stops at 80%", "Layers vanish after undo"})
            ASSERT_TRUE(hd::HelpDeskOutbox().submit({"Support", {"linux"}, message, std::nullopt}));
    }

    // The help desk once it has come in, without another touch: its list is the navigation's first screen
    // and shows the subject, the tags and the sent requests newest first, each drawn inside the window
    // below the bar, with a Close at the bar's left. Saved as `name`.
    std::shared_ptr<ui::NavigationController> expectListAtOnce(const std::string& subject,
                                                               const std::string& name) {
        // Returns null whenever a check cannot continue, so callers can ASSERT on the result.
        auto navigation = presented<ui::NavigationController>();
        if (!navigation)
            return nullptr;
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        auto list =
            std::dynamic_pointer_cast<hd::RequestListViewController>(navigation->viewControllers().front());
        if (!list) {
            ADD_FAILURE() << "the help desk does not open on its request list";
            return nullptr;
        }
        auto window = delegate->window();
        window->layoutIfNeeded();
        std::vector<std::string> texts;
        for (const auto& row : list->rows())
            texts.push_back(row->text());
        // Expected rows: the subject, the tags joined with ", ", then the requests with the one
        // sent last first.
        EXPECT_EQ(texts, (std::vector<std::string>{
                             subject, "linux, build_" + foundation::Bundle::main().buildVersion(),
                             "Support: Layers vanish after undo", "Support: The export stops at 80%"}));
        window->setNeedsRedraw();
        auto image = window->snapshot();
        if (!image) {
            ADD_FAILURE() << "no snapshot";
            return nullptr;
        }
        ui::testing::savePNG(*image, folder + "/" + name);
        const auto bar = drawnFrame(*navigation->navigationBar());
        for (const auto& row : list->rows()) {
            const auto drawn = drawnFrame(*row);
            // Each row must have area, lie inside the window and start below the bar, so nothing
            // is hidden under the bar or pushed off screen.
            EXPECT_TRUE(liesInside(drawn, window->bounds()) && drawn.minY() >= bar.maxY())
                << row->text() << " at (" << drawn.minX() << ", " << drawn.minY() << ", " << drawn.width()
                << " x " << drawn.height() << ")";
            // More than 20 dark pixels per row prove it was drawn in the snapshot.
            EXPECT_GT(inkedPixels(*image, drawn, window->scale()), 20) << row->text() << " is not drawn";
        }
        auto close = navigation->navigationBar()->leftButton();
        EXPECT_EQ(close->currentTitle(), std::optional<std::string>("Close"));
        EXPECT_FALSE(close->isHidden());
        const auto at = drawnFrame(*close);
        // Close must fit inside the bar and begin in its left third.
        EXPECT_TRUE(liesInside(at, bar) && at.minX() < bar.width() / 3) << "Close is not at the bar's left";
        EXPECT_GT(inkedPixels(*image, at, window->scale()), 0) << "Close is not drawn";
        return navigation;
    }
};

TEST_F(HelpDeskFlowTest, AboutsContactLinkShowsTheRowsAtOnceAndCloseReturnsToAbout) {
    start();
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    std::shared_ptr<HomeProjectHeader> header;
    // The header is found in the browser's view tree, which may take a few frames after start.
    ASSERT_TRUE(waitFor([&] { return (header = findView<HomeProjectHeader>(browser->view())) != nullptr; }))
        << "the browser shows no header";
    tap(header->aboutButton());
    auto about = presented<AboutViewController>();
    ASSERT_TRUE(about);
    tap(about->buttonTitled("Contact support"));
    auto navigation = expectListAtOnce("Support", "from-about.png");
    ASSERT_TRUE(navigation);

    tap(navigation->navigationBar()->leftButton());
    // Waits up to 30 for About to be on top again with the help desk's view gone from the window.
    EXPECT_TRUE(waitFor([&] { return topPresented() == about && !navigation->view()->window(); }, 30))
        << "the help desk stays";
    tap(about->buttonTitled("Contact support"));
    EXPECT_TRUE(expectListAtOnce("Support", "from-about-again.png")) << "About does not open it again";
}

TEST_F(HelpDeskFlowTest, TheSadCardsWriteToUsShowsTheRowsAtOnceAndCloseLeavesTheCardOpen) {
    start();
    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
    tap(findButton(editor->view(), "Export"));
    auto sheet = presented<ExportViewController>();
    ASSERT_TRUE(sheet);
    // The tenth export has finished: the saving step raises the count and runs the rule.
    (void)foundation::UserDefaults::standard()->set(ExportViewController::kSaveCompleteCountKey,
                                                    std::int64_t{10});
    sheet->showRatePromptIfNeeded();
    auto prompt = sheet->rateController.lock();
    ASSERT_TRUE(prompt);
    // "Meh" on the rate prompt replaces its content with the sad card, found in the prompt's view.
    tap(findButton(prompt->view(), "Meh"));
    std::shared_ptr<RateSadView> card;
    ASSERT_TRUE(waitFor([&] { return (card = findView<RateSadView>(prompt->view())) != nullptr; }))
        << "Meh shows no sad card";
    tap(findButton(card, "Write to us"));
    auto navigation = expectListAtOnce("Meh", "from-sad-card.png");
    ASSERT_TRUE(navigation);

    tap(navigation->navigationBar()->leftButton());
    EXPECT_TRUE(waitFor([&] { return topPresented() == sheet && !navigation->view()->window(); }, 30))
        << "the help desk stays";
    // Closing the help desk must leave the card inside the prompt rather than closing it as well.
    EXPECT_EQ(card->superview(), prompt->view()) << "the card closed with the help desk";
    snapshot("back-to-the-sad-card.png");
    // The rate prompt's closed flag stays unset or false after the help desk closes.
    EXPECT_FALSE(foundation::UserDefaults::standard()
                     ->boolean(ExportRateViewController::kHasClosedKey)
                     .value_or(false));
    // A second tap on the same card must open the help desk again.
    tap(findButton(card, "Write to us")); // the card is on screen and answers
    EXPECT_TRUE(expectListAtOnce("Meh", "from-sad-card-again.png")) << "the card does not open it again";
}

} // namespace
