#pragma once

#include <memory>

#include "Editor/Tutorials/TutorialsPageObserver.h"
#include "Editor/Tutorials/TutorialsTransitions.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace quorbel::ui {
class ActivityIndicatorView;
class Label;
class PanGestureRecognizer;
class VisualEffectView;
} // namespace quorbel::ui

class TutorialsViewController;

class TutorialsViewControllerDelegate {
public:
    virtual ~TutorialsViewControllerDelegate() = default;
    virtual void tutorialsDidClose() = 0;
    virtual void tutorialsDidDownloadImage(TutorialsViewController& controller) = 0;
};

// The pull-up help sheet over the editor: the help page in a web view over a blurred backdrop, closed by a
// quick downward drag or a tap. The page may ask for an image with the "addLayer" script message; only the
// main frame of the help site may, and only for an http(s) address that can be fetched. The activity
// indicator turns for 2 s after the view has loaded, whether or not the page has come by then, and goes
// sooner when the page has loaded or the sheet has said that help cannot be reached. One image is fetched at
// a time: messages that come while one is on its way are ignored (the console says so).
class TutorialsViewController : public quorbel::ui::ViewController,
                                public quorbel::web::ScriptMessageHandler {
public:
    static std::shared_ptr<TutorialsViewController> make();
    // The help page: the maker's site (setting QUORBEL_WEB_MAKER_HOST) at "/quorbel/app-help".
    static std::string helpPageURL();

    std::weak_ptr<quorbel::ui::View> container;
    std::weak_ptr<quorbel::ui::VisualEffectView> blurView;
    std::weak_ptr<quorbel::ui::View> webViewContainer;
    std::weak_ptr<quorbel::ui::ActivityIndicatorView> activityIndicator;
    std::weak_ptr<quorbel::ui::View> dragThumb;
    std::weak_ptr<quorbel::ui::View> containerInnerView;
    std::shared_ptr<quorbel::web::WebView> webView;
    std::weak_ptr<TutorialsViewControllerDelegate> delegate;
    std::shared_ptr<TutorialsViewControllerTransitionDelegate> defaultTransitionDelegate;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void onTap();
    void onPan(quorbel::ui::PanGestureRecognizer& gesture);
    void closeSheet();
    // The help page could not be loaded: the sheet says so in place of the page.
    void showLoadFailure();
    // The sheet's own message shown in place of a page that did not load; null until then.
    std::shared_ptr<quorbel::ui::Label> loadFailureLabel() const { return failure_; }
    void handlePan(quorbel::ui::PanGestureRecognizer& gesture);
    void userContentControllerDidReceive(quorbel::web::UserContentController& controller,
                                         const quorbel::web::ScriptMessage& message) override;

protected:
    TutorialsViewController();

private:
    void makeSheet();
    void installWebView();
    void hideActivityIndicator();
    quorbel::web::SecurityOrigin helpOrigin() const;
    std::shared_ptr<quorbel::ui::View> root_, container_, inner_, thumb_, webArea_;
    std::shared_ptr<quorbel::ui::VisualEffectView> blur_;
    std::shared_ptr<quorbel::ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<TutorialsPageObserver> pageObserver_;
    std::shared_ptr<quorbel::ui::Label> failure_;
    bool addingLayer_ = false;
};
