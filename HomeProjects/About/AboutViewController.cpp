/*
 * Builds the about panel as a fixed 240 by 608 column containing a title, the version and eleven
 * link buttons stacked by addLink, the last one styled as a filled button. The constructor
 * installs the About transition delegate with the custom presentation style, so presenting this
 * controller uses the slide-aside transition. Each button's closure holds the controller weakly
 * and forwards to an on… handler. The handler opens a link, presents what's new or a share sheet,
 * or opens the help desk.
 */
#include "HomeProjects/About/AboutViewController.h"

#include "HomeProjects/WebLinks.h"
#include "HomeProjects/WhatsNew/WhatsNewViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/ActivityViewController.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

namespace {
const ui::Color kText = ui::Color::white(0.92);
}

// The constructor is protected, so make uses new rather than make_shared. Shared ownership is
// needed because addLink and the handlers call shared_from_this and weak_from_this.
std::shared_ptr<AboutViewController> AboutViewController::make() {
    return std::shared_ptr<AboutViewController>(new AboutViewController());
}

AboutViewController::AboutViewController() {
    // Also keeping the delegate in its own member means this controller holds a reference to it
    // itself.
    defaultTransitionDelegate = std::make_shared<AboutTransitionDelegate>();
    transitioningDelegate = defaultTransitionDelegate;
    modalPresentationStyle = ui::ModalPresentationStyle::custom;
}

// For example, "2.3" gives "Version 2.3".
std::string AboutViewController::versionText(const std::optional<std::string>& shortVersion) {
    return shortVersion ? "Version " + *shortVersion : "Version unknown";
}

void AboutViewController::loadView() {
    setView(std::make_shared<ui::View>(
        ui::Rect{0, 0, AboutPresentationController::panelWidth, AboutPresentationController::panelHeight}));
    // The panel view is also the column that addLink and buttonTitled work on.
    column_ = view();
}

std::shared_ptr<ui::Button> AboutViewController::addLink(const std::string& title, LinkAction action) {
    auto button = ui::Button::make();
    button->setTitle(title);
    button->setTitleColor(kText);
    // A weak capture keeps the controller from being held by a button inside its own view; a tap
    // after the controller is gone does nothing.
    std::weak_ptr<AboutViewController> weak =
        std::static_pointer_cast<AboutViewController>(shared_from_this());
    button->addTarget(
        [weak, action](ui::Control& sender) {
            if (auto self = weak.lock())
                action(*self, sender);
        },
        ui::ControlEvent::touchUpInside);
    // Counts the subviews past the title and version labels, which must already be added. The
    // first link sees 2 subviews and lands at y = 90; the eleventh lands at 90 + 10 × 42 = 510 and
    // ends at 550, inside the 608-point panel.
    double y = 90 + static_cast<double>(column_->subviews().size() - 2) * 42;
    button->setFrame({0, y, AboutPresentationController::panelWidth, 40});
    column_->addSubview(button);
    return button;
}

// Both labels must be added before any addLink call, because each link's position comes from the
// number of subviews before it.
void AboutViewController::viewDidLoad() {
    auto title = std::make_shared<ui::Label>(ui::Rect{0, 0, 240, 40});
    title->setText("Quorbel");
    title->setFont(ui::Font::boldSystemFont(28));
    title->setTextColor(ui::Color::white(1));
    column_->addSubview(title);
    auto version = std::make_shared<ui::Label>(ui::Rect{0, 42, 240, 24});
    // Reads the main bundle's info dictionary; when the key is missing, the label shows "Version
    // unknown".
    version->setText(
        versionText(foundation::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString")));
    version->setFont(ui::Font::systemFont(13));
    version->setTextColor(ui::Color::white(0.6));
    column_->addSubview(version);
    versionLabelView = version;

    addLink(foundation::localized("What's new", "about: what's new"),
            [](AboutViewController& about, ui::Control&) { about.onWhatsNew(); });
    addLink(foundation::localized("Tutorials", "about: tutorials"),
            [](AboutViewController& about, ui::Control&) { about.onTutorials(); });
    addLink(foundation::localized("Rate and review", "about: review"),
            [](AboutViewController& about, ui::Control&) { about.onRateReview(); });
    addLink(foundation::localized("Share the app", "about: share"),
            [](AboutViewController& about, ui::Control& sender) { about.onShare(sender); });
    addLink(foundation::localized("Contact support", "about: help desk"),
            [](AboutViewController& about, ui::Control&) { about.onSupport(); });
    addLink("Instagram", [](AboutViewController& about, ui::Control&) { about.onInstagram(); });
    addLink("Facebook", [](AboutViewController& about, ui::Control&) { about.onFacebook(); });
    addLink(foundation::localized("Facebook group", "about: facebook group"),
            [](AboutViewController& about, ui::Control&) { about.onFacebookGroup(); });
    addLink(foundation::localized("Terms of use", "about: terms"),
            [](AboutViewController& about, ui::Control&) { about.onTerms(); });
    addLink(foundation::localized("Privacy policy", "about: privacy"),
            [](AboutViewController& about, ui::Control&) { about.onPrivacy(); });
    // The last link becomes the highlighted call to action and is kept weakly in joinButton.
    auto join = addLink(foundation::localized("More apps", "about: more apps"),
                        [](AboutViewController& about, ui::Control&) { about.onMoreApps(); });
    join->setBackgroundColor(ui::Color::rgba(0.24, 0.24, 0.27));
    join->setCornerRadius(8);
    join->setClipsToBounds(true);
    joinButton = join;
}

// Returns the first button, in subview order, whose normal-state title equals title, or null when
// there is none.
std::shared_ptr<ui::Button> AboutViewController::buttonTitled(const std::string& title) const {
    for (const auto& subview : column_->subviews()) {
        auto button = std::dynamic_pointer_cast<ui::Button>(subview);
        if (button && button->title(ui::ControlState::normal) == title)
            return button;
    }
    return nullptr;
}

void AboutViewController::onWhatsNew() {
    present(WhatsNewViewController::make(), true);
}
void AboutViewController::onTutorials() {
    openURL(WebLinks::tutorials("about"));
}
void AboutViewController::onRateReview() {
    openURL(services::storeReviewPage());
}
void AboutViewController::onShare(ui::View& sender) {
    share(sender);
}
void AboutViewController::onSupport() {
    contactSupport();
}
void AboutViewController::onInstagram() {
    openURLWithFallback(WebLinks::instagramAppLink(), WebLinks::instagramWeb());
}
void AboutViewController::onFacebook() {
    openURLWithFallback(WebLinks::facebookPageAppLink(), WebLinks::facebookPageWeb());
}
void AboutViewController::onFacebookGroup() {
    openURLWithFallback(WebLinks::facebookGroupAppLink(), WebLinks::facebookGroupWeb());
}
void AboutViewController::onTerms() {
    openURL(WebLinks::termsOfUse());
}
void AboutViewController::onPrivacy() {
    openURL(WebLinks::privacy());
}
void AboutViewController::onMoreApps() {
    openURL(WebLinks::storeDeveloper());
}

void AboutViewController::openURL(const std::string& url) {
    // Passes the controller weakly, so the opener does not keep the panel alive.
    ui::LinkOpener::open(url, weak_from_this());
}

void AboutViewController::openURLWithFallback(const std::string& appLink, const std::string& webLink) {
    ui::LinkOpener::openPreferringApp(appLink, webLink, weak_from_this());
}

void AboutViewController::share(ui::View& sender) {
    // Shares the store page link and leaves out AirDrop and Add to Reading List.
    auto sheet = ui::ActivityViewController::make({ui::ActivityURL{services::storeAppPage()}});
    sheet->excludedActivityTypes = {ui::ActivityType::airDrop, ui::ActivityType::addToReadingList};
    (void)sender;
    present(sheet, true);
}

void AboutViewController::contactSupport() {
    (void)services::HelpDeskEntry::present(shared_from_this(), "Support");
}
