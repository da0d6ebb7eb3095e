/*
 * Builds the help sheet in code and runs its life. loadView lays out the backdrop, sheet
 * container, white card, web area, spinner and thumb. viewDidLoad adds the gestures, installs or
 * reuses the web view and starts the spinner's 2 s timer. A drag moves the sheet, and its release
 * either springs the sheet back or closes it. closeSheet slides the sheet down, drops the script
 * handler, dismisses, and then tells the delegate. An addLayer message passes the rules in
 * TutorialsSheetRules and a URL check, with one download screen at a time.
 */
#include "Editor/Tutorials/TutorialsViewController.h"

#include "Editor/Tutorials/TutorialsSheetRules.h"
#include "ImageSources/ImageDownloader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/net/URL.h"
#include "platform/services/WebHosts.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

namespace {
// Also places the thumb 12 above the sheet's top edge, at y 78.
constexpr double kSheetTop = 90; // the sheet leaves this much of the editor visible above it
}

std::shared_ptr<TutorialsViewController> TutorialsViewController::make() {
    return std::shared_ptr<TutorialsViewController>(new TutorialsViewController());
}

std::string TutorialsViewController::helpPageURL() {
    return services::makerWebSite() + "/quorbel/app-help";
}

TutorialsViewController::TutorialsViewController() {
    // The field keeps the transition delegate owned by the sheet itself.
    defaultTransitionDelegate = std::make_shared<TutorialsViewControllerTransitionDelegate>();
    transitioningDelegate = defaultTransitionDelegate;
    // The editor stays in place beneath the sheet.
    modalPresentationStyle = ui::ModalPresentationStyle::overCurrentContext;
}

web::SecurityOrigin TutorialsViewController::helpOrigin() const {
    return web::SecurityOrigin::fromURL(helpPageURL());
}

void TutorialsViewController::loadView() {
    ui::ViewController::loadView();
    root_ = view();
    // No background of its own, so only the blurred backdrop covers the editor.
    root_->setBackgroundColor(std::nullopt);
    makeSheet();
}

void TutorialsViewController::makeSheet() {
    // These sizes come from the bounds at load time. The autoresizing masks keep the views fitted
    // afterwards.
    auto b = root_->bounds();
    auto flexible = ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight;
    blur_ = std::make_shared<ui::VisualEffectView>(ui::BlurEffect::make(ui::BlurEffectStyle::dark));
    blur_->setFrame(b);
    blur_->setAutoresizingMask(flexible);
    root_->addSubview(blur_);
    // For a root 800 tall, the container sits at y 90 and is 710 tall.
    container_ = std::make_shared<ui::View>(ui::Rect{0, kSheetTop, b.size.width, b.size.height - kSheetTop});
    container_->setAutoresizingMask(flexible);
    root_->addSubview(container_);
    inner_ = std::make_shared<ui::View>(container_->bounds());
    inner_->setBackgroundColor(ui::Color::white(1));
    inner_->setAutoresizingMask(flexible);
    container_->addSubview(inner_);
    webArea_ = std::make_shared<ui::View>(inner_->bounds());
    webArea_->setAutoresizingMask(flexible);
    inner_->addSubview(webArea_);
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::large);
    spinner_->setCenter({b.size.width / 2, 120});
    spinner_->setAutoresizingMask(ui::AutoresizingMask::flexibleLeftMargin |
                                  ui::AutoresizingMask::flexibleRightMargin);
    spinner_->startAnimating();
    inner_->addSubview(spinner_);
    // A 40 by 5 bar centred across the root; for a width of 390, x is 175.
    thumb_ = std::make_shared<ui::View>(ui::Rect{b.size.width / 2 - 20, kSheetTop - 12, 40, 5});
    thumb_->setBackgroundColor(ui::Color::white(1, 0.8));
    thumb_->setAutoresizingMask(ui::AutoresizingMask::flexibleLeftMargin |
                                ui::AutoresizingMask::flexibleRightMargin);
    root_->addSubview(thumb_);
    // The public outlets are weak views onto these strong private fields, which keep the views
    // alive.
    container = container_;
    blurView = blur_;
    webViewContainer = webArea_;
    activityIndicator = spinner_;
    dragThumb = thumb_;
    containerInnerView = inner_;
}

void TutorialsViewController::viewDidLoad() {
    // Only the timer below holds the sheet strongly. The gesture closures capture it weakly, so
    // the views do not keep their controller.
    auto self = std::static_pointer_cast<TutorialsViewController>(shared_from_this());
    std::weak_ptr<TutorialsViewController> weak = self;
    blur_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto sheet = weak.lock())
            sheet->onTap();
    }));
    auto pan = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto sheet = weak.lock())
            sheet->onPan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    // Drags work from the thumb and from the backdrop, each through its own recognizer.
    thumb_->addGestureRecognizer(pan);
    auto grab = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto sheet = weak.lock())
            sheet->onPan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    blur_->addGestureRecognizer(grab);
    installWebView();
    // The indicator goes 2 s after the view has loaded, whether or not the page has come by then: a page
    // that takes longer draws itself as it comes. The timer holds the sheet until it fires.
    (void)foundation::Timer::scheduledTimer(2.0, false,
                                            [self](foundation::Timer&) { self->hideActivityIndicator(); });
}

void TutorialsViewController::installWebView() {
    auto self = std::static_pointer_cast<TutorialsViewController>(shared_from_this());
    std::weak_ptr<TutorialsViewController> weak = self;
    // A page that has come, or the sheet's word that it cannot, ends the indicator before its time.
    pageObserver_ = TutorialsPageObserver::make(
        [weak] {
            if (auto sheet = weak.lock())
                sheet->hideActivityIndicator();
        },
        [weak] {
            if (auto sheet = weak.lock())
                sheet->showLoadFailure();
        });
    // A web view set before the sheet loads is reused with its page as it is. Otherwise a new one
    // is made and starts loading.
    if (webView) {
        webView->configuration().userContentController->add(self, "addLayer");
        webView->navigationDelegate = pageObserver_;
        // A page loaded before the sheet opened sends no more news.
        if (!webView->isLoading())
            hideActivityIndicator();
    } else {
        web::WebViewConfiguration configuration;
        configuration.userContentController->add(self, "addLayer");
        // The new web view is limited to the help page's origin.
        configuration.allowedOrigin = helpOrigin();
        // A small placeholder frame; the constraints below size the view.
        webView = web::WebView::make({0, 0, 10, 10}, configuration);
        webView->navigationDelegate = pageObserver_;
        (void)webView->load(helpPageURL(), 60);
    }
    // Turned off so that only the constraints below decide the web view's frame.
    webView->setTranslatesAutoresizingMaskIntoConstraints(false);
    webArea_->addSubview(webView);
    // Pins the web view to all four edges of the web area.
    for (const char* format : {"H:|[v]|", "V:|[v]|"})
        ui::LayoutConstraint::activate(
            ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, {}, {{"v", webView.get()}}));
}

void TutorialsViewController::showLoadFailure() {
    // The label is made once, so a second failure reuses it.
    if (!failure_) {
        failure_ = std::make_shared<ui::Label>();
        failure_->setText(foundation::localized(
            "Help can't be reached right now.\nCheck your internet connection and open Help again.",
            "tutorials sheet when the help page does not load"));
        failure_->setNumberOfLines(0);
        failure_->setFont(ui::Font::systemFont(16));
        failure_->setTextColor(ui::Color::white(0.3));
        failure_->setTextAlignment(ui::TextAlignment::center);
        auto b = webArea_->bounds();
        // Inset 24 on each side, 60 from the top, 80 tall.
        failure_->setFrame({24, 60, b.size.width - 48, 80});
        failure_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth);
        webArea_->addSubview(failure_);
    }
    // The engine draws its own error page into the web view; the sheet's message stands in its place.
    if (webView)
        webView->setHidden(true);
    hideActivityIndicator();
}

// Reached from the timer, a finished load and a failure. The spinner stays held, so it is only
// detached.
void TutorialsViewController::hideActivityIndicator() {
    if (spinner_)
        spinner_->removeFromSuperview();
}

// Redone on each layout so the card's top corners stay rounded to 13 at the current size.
void TutorialsViewController::viewDidLayoutSubviews() {
    thumb_->setCornerRadius(2.5);
    inner_->setMaskPath(ui::BezierPath::roundedRect(
        container_->bounds(), ui::BezierPath::topLeft | ui::BezierPath::topRight, {13, 13}));
}

void TutorialsViewController::onTap() {
    closeSheet();
}
void TutorialsViewController::onPan(ui::PanGestureRecognizer& gesture) {
    handlePan(gesture);
}

void TutorialsViewController::handlePan(ui::PanGestureRecognizer& gesture) {
    // The translation is reset to zero after each step, so dy is the movement since the last
    // callback and the transforms add it up.
    double dy = gesture.translation(root_).y;
    switch (gesture.state()) {
    case ui::GestureRecognizerState::changed: {
        // A step that would lift the sheet above its resting place is dropped whole. For example,
        // with ty 10 and dy −15 the result is −5, so nothing moves.
        if (dy + container_->transform().ty < 0) {
            gesture.setTranslation({0, 0}, root_);
            return;
        }
        container_->setTransform(container_->transform().translatedBy(0, dy));
        thumb_->setTransform(thumb_->transform().translatedBy(0, dy));
        blur_->setAlpha(tutorialsBackdropAlpha(container_->transform().ty, container_->bounds().size.height));
        gesture.setTranslation({0, 0}, root_);
        return;
    }
    case ui::GestureRecognizerState::ended: {
        // A quick downward release closes the sheet. Otherwise the backdrop returns to opaque in
        // 0.15 s and the sheet and thumb spring back together.
        if (gesture.velocity(root_).y > 200) {
            closeSheet();
            return;
        }
        auto blur = blur_;
        auto containerView = container_;
        auto thumb = thumb_;
        ui::View::animate(0.15, [blur] { blur->setAlpha(1); });
        ui::View::animate(0.3, 0, 0.8, 3, ui::AnimationOptions{}, [containerView, thumb] {
            containerView->setTransform(ui::AffineTransform::identity());
            thumb->setTransform(ui::AffineTransform::identity());
        });
        return;
    }
    default:
        return;
    }
}

void TutorialsViewController::closeSheet() {
    // The completion holds the sheet strongly until the dismissal has finished.
    auto self = std::static_pointer_cast<TutorialsViewController>(shared_from_this());
    auto blur = blur_;
    auto containerView = container_;
    auto thumb = thumb_;
    ui::View::animate(0.2, 0.2, ui::AnimationOptions{}, [blur] { blur->setAlpha(0); });
    // The sheet's height plus 50 takes the container, and the thumb 12 above it, fully off screen.
    auto down = ui::AffineTransform::translation(0, containerView->frame().size.height + 50);
    ui::View::animate(
        0.4,
        [containerView, thumb, down] {
            containerView->setTransform(down);
            thumb->setTransform(down);
        },
        [self](bool) {
            // The message handler is removed before dismissing, so the page can no longer reach
            // the sheet.
            if (self->webView)
                self->webView->configuration().userContentController->removeScriptMessageHandler("addLayer");
            self->dismiss(false, [self] {
                // The delegate is told on a later main-queue turn, after the dismissal's own
                // completion has returned.
                foundation::DispatchQueue::main()->async([self] {
                    if (auto d = self->delegate.lock())
                        d->tutorialsDidClose();
                });
            });
        });
}

void TutorialsViewController::userContentControllerDidReceive(web::UserContentController&,
                                                              const web::ScriptMessage& message) {
    // Anything that fails the sheet's rules is ignored silently.
    auto address = addLayerImageURL(message, helpOrigin());
    if (!address)
        return;
    // Only what can start gets a download screen: one left waiting would stay until Cancel.
    auto url = net::URL::make(*address);
    // A second gate parses the address as a URL, so only a fetchable one opens a download screen.
    if (!url || !url->isHTTP()) {
        foundation::console::print("addLayer ignored: the image address cannot be fetched");
        return;
    }
    // The flag is cleared only in the download's callback.
    if (addingLayer_) {
        foundation::console::print("addLayer ignored: an image is already being added");
        return;
    }
    addingLayer_ = true;
    auto downloader = ImageDownloader::make();
    // The download screen appears before the download starts.
    present(downloader, true);
    std::weak_ptr<TutorialsViewController> weak =
        std::static_pointer_cast<TutorialsViewController>(shared_from_this());
    std::weak_ptr<ImageDownloader> weakDownloader = downloader;
    // The image itself is not used here. The callback clears the busy flag and hands off to the
    // delegate.
    downloader->download(*url, [weak, weakDownloader](std::shared_ptr<const graphics::Image>) {
        auto sheet = weak.lock();
        if (!sheet)
            return;
        sheet->addingLayer_ = false;
        auto screen = weakDownloader.lock();
        // The sheet dismisses only while the download screen is still what it presents. A screen
        // already closed by Cancel leaves any other presented controller alone.
        if (screen && sheet->presentedViewController() == screen)
            sheet->dismiss(true);
        if (auto d = sheet->delegate.lock())
            d->tutorialsDidDownloadImage(*sheet);
    });
}
