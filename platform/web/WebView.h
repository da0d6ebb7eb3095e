#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "platform/web/ScriptMessage.h"
#include "platform/web/TapOrScroll.h"
#include "platform/web/UserContentController.h"

namespace quorbel::web {

class WebEngine;
class WebView;
class WebViewHandlerBridge;

struct WebViewConfiguration {
    std::shared_ptr<UserContentController> userContentController = UserContentController::make();
    // Pages may navigate only within this origin (scheme, host, port); every other link the user follows
    // is handed to the system opener instead. Empty: the origin of the first page loaded.
    std::optional<SecurityOrigin> allowedOrigin;
};

// Told about page loads; every method is optional. Called on the main thread.
class WebNavigationDelegate {
public:
    virtual ~WebNavigationDelegate() = default;
    virtual void webViewDidFinish(WebView& /*webView*/) {}
    virtual void webViewDidFail(WebView& /*webView*/, const std::string& /*error*/) {}
    // A navigation to another origin was refused and the URL handed to the system opener.
    virtual void webViewDidOpenOutside(WebView& /*webView*/, const std::string& /*url*/) {}
};

// A view showing a web page run by a real HTML and JavaScript engine, rendered offscreen and drawn by our
// compositor. A finger (the left button) taps and drags the page as on the phone: a tap clicks where it
// lands, a drag scrolls; the wheel scrolls too. Pages post script messages to the configuration's user
// content controller, each with the frame and origin it came from.
//
// The engine starts with the first load; when it cannot start (no engine on the machine) the view stays
// blank and the navigation delegate hears webViewDidFail.
class WebView : public ui::View {
public:
    static std::shared_ptr<WebView> make(ui::Rect frame, WebViewConfiguration configuration = {});
    ~WebView() override;

    const WebViewConfiguration& configuration() const { return configuration_; }
    // Loads `url` (http or https only; false and nothing loaded otherwise). The time-out is the
    // request's idle time-out in seconds.
    [[nodiscard]] bool load(const std::string& url, double timeoutInterval = 60);
    std::string url() const { return url_; }
    bool isLoading() const { return loading_; }
    void stopLoading();
    // Runs `script` in the main frame; the completion gets the result as JSON, or nothing on an error.
    void evaluateJavaScript(const std::string& script,
                            std::function<void(std::optional<nlohmann::json>)> completion = nullptr);

    std::weak_ptr<WebNavigationDelegate> navigationDelegate;

    // Whether a navigation to `url` stays in the view (same origin as allowed, http or https).
    bool allowsNavigation(const std::string& url) const;
    // The last frame the page rendered (BGRA pixels), for snapshots; nothing before the first frame.
    std::shared_ptr<const graphics::Image> lastFrame() const;
    std::uint64_t framesReceived() const { return framesReceived_; }

    // Stops the engine of every web view, whoever holds it, and ends every process the engine still runs
    // (each asked to end, waited for briefly, then killed); the views stay, blank, until they load again.
    // For the end of the app, before its window goes. Waits a second or two at most, for processes slow to
    // end.
    static void stopAllEngines();
    // Stops this view's engine: its page process ends (the engine's other processes stay for other pages).
    void stopEngine();

    // Replaces the system opener for links leaving the allowed origin (tests).
    void setOutsideOpenerForTesting(std::function<bool(const std::string&)> opener);
    // Makes the engine of every view starting one from now on (tests); empty restores the real engine.
    using EngineFactory =
        std::function<std::unique_ptr<WebEngine>(WebView&, int width, int height, float scale)>;
    static void setEngineFactoryForTesting(EngineFactory factory);

    void setBounds(const ui::Rect& bounds) override;
    // Scrolls the page under the pointer; taken whenever a page runs (whether it can scroll that way is
    // the page's to know).
    bool scrollWheel(const ui::WheelEvent& event) override;

protected:
    WebView(ui::Rect frame, WebViewConfiguration configuration);
    void drawContent(ui::Canvas& canvas) const override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    friend class WebEngine;
    void engineDidRenderFrame(std::shared_ptr<const graphics::Image> frame);
    void engineDidFinishLoad(bool ok, const std::string& error);
    bool engineDecidesNavigation(const std::string& url, bool isMainFrame, bool userInitiated);
    void engineDidReceiveMessage(const ScriptMessage& message);
    // The location of the finger this view follows, when it is among `touches`.
    std::optional<ui::Point> trackedLocation(const ui::TouchSet& touches) const;
    void perform(const TapOrScroll::Step& step);
    std::pair<int, int> pageSize() const;
    double pixelScale() const;

    WebViewConfiguration configuration_;
    std::unique_ptr<WebEngine> engine_;
    std::shared_ptr<UserContentController::Observer> bridge_;
    std::string url_;
    bool loading_ = false;
    std::shared_ptr<const graphics::Image> frame_;
    std::uint64_t framesReceived_ = 0;
    std::function<bool(const std::string&)> outsideOpener_;
    TapOrScroll finger_;
    std::optional<long> trackedTouch_;
};

} // namespace quorbel::web
