/*
 * Shows a web page inside a ui::View: load starts an engine through the test factory or
 * WebEngine::make, and the engine calls back through WebEngine's static forwarders into the view's
 * private hooks for frames, load results, navigation decisions and script messages. A bridge
 * observer mirrors the user content controller's handler names into the engine. Touches go through
 * a TapOrScroll that follows one finger and turns its steps into pointer and scroll calls, while
 * the wheel scrolls directly. Navigation stays in the view only within the allowed origin. A
 * global set of live views lets stopAllEngines reach every engine.
 */
#include "platform/web/WebView.h"

#include <cmath>
#include <set>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/web/WebEngine.h"

namespace quorbel::web {

namespace {

// Every web view alive, for stopping all engines at the end; main thread only. A view is in it from its
// constructor to its destructor.
std::set<WebView*>& liveViews() {
    static std::set<WebView*> views;
    return views;
}

// Empty until a test sets one; load then falls back to WebEngine::make.
WebView::EngineFactory& engineFactory() {
    static WebView::EngineFactory factory;
    return factory;
}

// Decides both which URLs load may start and which navigations may stay in the view.
bool isWebScheme(const SecurityOrigin& origin) {
    return origin.protocol == "http" || origin.protocol == "https";
}

} // namespace

// Keeps the engine's list of script-message names in step with the user content controller.
class WebViewHandlerBridge : public UserContentController::Observer {
public:
    // Made on each engine start and set as the controller's observer, which holds it only weakly;
    // the view's bridge_ keeps it alive.
    explicit WebViewHandlerBridge(WebEngine& engine) : engine_(engine) {}
    void handlerAdded(const std::string& name) override { engine_.addScriptMessageHandler(name); }
    void handlerRemoved(const std::string& name) override { engine_.removeScriptMessageHandler(name); }

private:
    WebEngine& engine_;
};

std::shared_ptr<WebView> WebView::make(ui::Rect frame, WebViewConfiguration configuration) {
    return std::shared_ptr<WebView>(new WebView(frame, std::move(configuration)));
}

WebView::WebView(ui::Rect frame, WebViewConfiguration configuration)
    : ui::View(frame), configuration_(std::move(configuration)) {
    // A configuration passed with a null controller gets a fresh one, so later calls can use it
    // without checking.
    if (!configuration_.userContentController)
        configuration_.userContentController = UserContentController::make();
    setBackgroundColor(ui::Color::white(1.0));
    setClipsToBounds(true);
    liveViews().insert(this);
}

WebView::~WebView() {
    // Leaving the set first means stopAllEngines cannot reach this view while its engine is torn
    // down.
    liveViews().erase(this);
    stopEngine();
}

void WebView::stopAllEngines() {
    // Stopping an engine may run code that makes, lets go of or loads web views: each round stops the
    // views that had an engine when it began, each kept alive while it stops and skipped if it went
    // meanwhile, until a round finds no engine (a bounded number of times, should every stop start another
    // load).
    for (int round = 0; round < 8; ++round) {
        // Weak pointers, taken from views made by make, let a view destroyed by an earlier stop in
        // the same round be skipped rather than touched.
        std::vector<std::weak_ptr<ui::View>> running;
        for (auto* view : liveViews())
            if (view->engine_)
                running.push_back(view->weak_from_this());
        if (running.empty())
            break;
        for (const auto& weak : running)
            if (auto view = std::static_pointer_cast<WebView>(weak.lock()))
                view->stopEngine();
    }
    // Runs after the loop whether or not every engine stopped, ending the processes the engine
    // still runs.
    WebEngine::endAllProcesses();
}

void WebView::setEngineFactoryForTesting(EngineFactory factory) {
    engineFactory() = std::move(factory);
}

void WebView::stopEngine() {
    // The bridge refers to the engine: it goes first (the controller holds it weakly).
    bridge_.reset();
    engine_.reset();
    loading_ = false;
}

bool WebView::load(const std::string& url, double /*timeoutInterval*/) {
    auto origin = SecurityOrigin::fromURL(url);
    // Any other scheme is refused before anything changes: no engine starts and url_ keeps its
    // value.
    if (!isWebScheme(origin))
        return false;
    // The first web page loaded fixes the allowed origin when none was configured; later loads to
    // other origins leave it as it is.
    if (!configuration_.allowedOrigin)
        configuration_.allowedOrigin = origin;
    url_ = url;
    loading_ = true;
    if (!engine_) {
        // An engine is made only on the first load after construction or after stopEngine, sized
        // from the current bounds.
        auto size = pageSize();
        const auto scale = static_cast<float>(pixelScale());
        engine_ = engineFactory() ? engineFactory()(*this, size.first, size.second, scale)
                                  : WebEngine::make(*this, size.first, size.second, scale);
        if (engine_) {
            bridge_ = std::make_shared<WebViewHandlerBridge>(*engine_);
            // Setting the observer replays every name already registered, so handlers added before
            // the first load reach the new engine.
            configuration_.userContentController->setObserver(bridge_);
        }
    }
    if (!engine_) {
        // The delegate hears webViewDidFail at once, yet load still returns true because the URL
        // itself was accepted.
        engineDidFinishLoad(false, "no web engine");
        return true;
    }
    engine_->load(url);
    return true;
}

void WebView::stopLoading() {
    loading_ = false;
    if (engine_)
        engine_->stop();
}

void WebView::evaluateJavaScript(const std::string& script,
                                 std::function<void(std::optional<nlohmann::json>)> completion) {
    if (!engine_) {
        // With no engine the completion runs at once with nothing, as it would on a script error.
        if (completion)
            completion(std::nullopt);
        return;
    }
    engine_->evaluateJavaScript(script, std::move(completion));
}

bool WebView::allowsNavigation(const std::string& url) const {
    auto origin = SecurityOrigin::fromURL(url);
    if (url == "about:blank")
        return true;
    // A web URL stays only when an allowed origin is set and equals it; with none set, every URL
    // but about:blank is refused.
    return isWebScheme(origin) && configuration_.allowedOrigin && origin == *configuration_.allowedOrigin;
}

std::shared_ptr<const graphics::Image> WebView::lastFrame() const {
    return frame_;
}

void WebView::setOutsideOpenerForTesting(std::function<bool(const std::string&)> opener) {
    outsideOpener_ = std::move(opener);
}

void WebView::drawContent(ui::Canvas& canvas) const {
    // The frame is drawn over the whole bounds; before the first frame only the white background
    // shows.
    if (frame_)
        canvas.drawImage(frame_, bounds());
}

void WebView::setBounds(const ui::Rect& bounds) {
    ui::View::setBounds(bounds);
    if (engine_) {
        auto size = pageSize();
        // The engine follows every bounds change; without one, the next engine takes its size from
        // the bounds at its first load.
        engine_->resize(size.first, size.second);
    }
}

bool WebView::scrollWheel(const ui::WheelEvent& event) {
    if (!engine_)
        return false;
    engine_->scroll(event.location, event.delta);
    return true;
}

std::optional<ui::Point> WebView::trackedLocation(const ui::TouchSet& touches) const {
    // Nothing when no finger is tracked or the tracked one is not among `touches`.
    for (const auto& touch : touches)
        if (trackedTouch_ && touch->identifier() == *trackedTouch_)
            return touch->location(this);
    return std::nullopt;
}

void WebView::perform(const TapOrScroll::Step& step) {
    if (!engine_)
        return;
    using Kind = TapOrScroll::Step::Kind;
    switch (step.kind) {
    case Kind::none:
        break;
    case Kind::hover:
        engine_->pointer(WebEngine::PointerPhase::move, step.at);
        break;
    case Kind::scroll:
        engine_->scroll(step.at, step.delta);
        break;
    case Kind::click:
        // The press and release go out back to back at the release point, so the page sees one
        // click there.
        engine_->pointer(WebEngine::PointerPhase::down, step.at);
        engine_->pointer(WebEngine::PointerPhase::up, step.at);
        break;
    }
}

void WebView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // One finger plays the page; others that join it are not forwarded. A finger whose end never reached
    // this view is down no longer and gives way.
    if (touches.empty() || (trackedTouch_ && trackedLocation(event.allTouches)))
        return;
    // The first new touch becomes the tracked finger, replacing a tracked one that is no longer
    // among the event's touches.
    trackedTouch_ = touches.front()->identifier();
    perform(finger_.began(touches.front()->location(this)));
}

void WebView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (auto at = trackedLocation(touches))
        perform(finger_.moved(*at));
}

void WebView::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
    if (auto at = trackedLocation(touches)) {
        trackedTouch_.reset();
        // A release within the slop clicks: a press at (100,100) released at (104,103) moved 5
        // points, under kSlop of 10, so it clicks at (104,103).
        perform(finger_.ended(*at));
    }
}

void WebView::touchesCancelled(const ui::TouchSet& touches, const ui::Event&) {
    if (trackedLocation(touches)) {
        trackedTouch_.reset();
        // Nothing reaches the page: no press has gone down, since a tap is sent only at the
        // release.
        finger_.cancelled();
    }
}

void WebView::engineDidRenderFrame(std::shared_ptr<const graphics::Image> frame) {
    frame_ = std::move(frame);
    ++framesReceived_;
    // framesReceived_ counts every frame since the view was made; it is never reset, even by
    // stopEngine.
    setNeedsDisplay();
}

void WebView::engineDidFinishLoad(bool ok, const std::string& error) {
    // loading_ clears whether or not a delegate still listens.
    loading_ = false;
    auto delegate = navigationDelegate.lock();
    if (!delegate)
        return;
    if (ok)
        delegate->webViewDidFinish(*this);
    else
        delegate->webViewDidFail(*this, error);
}

bool WebView::engineDecidesNavigation(const std::string& url, bool isMainFrame, bool userInitiated) {
    if (allowsNavigation(url))
        return true;
    // Subframes and scripted redirects to other origins are simply refused; a link the user followed
    // leaves for the desktop's browser.
    if (isMainFrame && userInitiated && isWebScheme(SecurityOrigin::fromURL(url))) {
        // A test opener replaces the system one; the delegate hears only when the opener reports
        // the URL opened.
        bool opened = outsideOpener_ ? outsideOpener_(url) : ui::URLOpener::open(url);
        if (auto delegate = navigationDelegate.lock(); delegate && opened)
            delegate->webViewDidOpenOutside(*this, url);
    }
    return false;
}

void WebView::engineDidReceiveMessage(const ScriptMessage& message) {
    // The controller drops the message when no live handler has its name.
    configuration_.userContentController->deliver(message);
}

// Defined here because the hooks are private and WebEngine is the view's friend; engine subclasses
// reach the view only through these.
void WebEngine::renderedFrame(WebView& view, std::shared_ptr<const graphics::Image> frame) {
    view.engineDidRenderFrame(std::move(frame));
}
void WebEngine::finishedLoad(WebView& view, bool ok, const std::string& error) {
    view.engineDidFinishLoad(ok, error);
}
bool WebEngine::decideNavigation(WebView& view, const std::string& url, bool isMainFrame,
                                 bool userInitiated) {
    return view.engineDecidesNavigation(url, isMainFrame, userInitiated);
}
void WebEngine::receivedMessage(WebView& view, const ScriptMessage& message) {
    view.engineDidReceiveMessage(message);
}

std::pair<int, int> WebView::pageSize() const {
    // Each side is rounded to whole points and kept at least 1, so 0.4 gives 1 and 320.5 gives
    // 321; a zero-sized view still gives the engine a page.
    return {std::max(1, static_cast<int>(std::lround(bounds().size.width))),
            std::max(1, static_cast<int>(std::lround(bounds().size.height)))};
}

double WebView::pixelScale() const {
    auto* host = window();
    // A view outside any window assumes two pixels per point.
    return host ? host->scale() : 2.0;
}

} // namespace quorbel::web
