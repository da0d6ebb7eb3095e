#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "HomeProjects/About/AboutTransitions.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {
class Button;
class Control;
class Label;
class View;
} // namespace quorbel::ui

// The about panel: the version, what's new, tutorials, review, share, help desk, social pages, terms,
// privacy and the maker's other apps. Presented by the browser with its own slide-aside presentation.
class AboutViewController : public quorbel::ui::ViewController {
public:
    static std::shared_ptr<AboutViewController> make();

    std::weak_ptr<quorbel::ui::Button> joinButton;
    std::weak_ptr<quorbel::ui::Label> versionLabelView;
    std::shared_ptr<AboutTransitionDelegate> defaultTransitionDelegate;

    // "Version <CFBundleShortVersionString>", or "Version unknown" without that string.
    static std::string versionText(const std::optional<std::string>& shortVersion);

    void loadView() override;
    void viewDidLoad() override;

    void onWhatsNew();
    void onTutorials();
    void onRateReview();
    void onShare(quorbel::ui::View& sender);
    void onSupport();
    void onInstagram();
    void onFacebook();
    void onFacebookGroup();
    void onTerms();
    void onPrivacy();
    void onMoreApps();
    void onLogoTap() {}

    void openURL(const std::string& url);
    void openURLWithFallback(const std::string& appLink, const std::string& webLink);
    void share(quorbel::ui::View& sender);
    void contactSupport();

    // The panel's button with this title (tests).
    std::shared_ptr<quorbel::ui::Button> buttonTitled(const std::string& title) const;

protected:
    AboutViewController();

private:
    using LinkAction = std::function<void(AboutViewController&, quorbel::ui::Control&)>;
    std::shared_ptr<quorbel::ui::Button> addLink(const std::string& title, LinkAction action);
    std::shared_ptr<quorbel::ui::View> column_;
};
