#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/Geometry.h"

namespace quorbel::graphics {
class Image;
}

namespace quorbel::web {

class WebView;

// The web engine behind one WebView (internal to this folder). It renders offscreen, and reports frames,
// loads, navigation decisions and script messages back to its view on the main thread.
class WebEngine {
public:
    // A page area of `width` × `height` points drawn at `scale` pixels per point; nothing when the engine
    // cannot start on this machine.
    static std::unique_ptr<WebEngine> make(WebView& view, int width, int height, float scale);
    // Ends every process the engine has started and still runs (the network process among them): asked to
    // end, waited for briefly, then killed. For the end of the app, once no engine is left.
    static void endAllProcesses();
    // Ending an engine ends its page process, within a bound of about a second.
    virtual ~WebEngine() = default;

    virtual void load(const std::string& url) = 0;
    virtual void stop() = 0;
    virtual void resize(int width, int height) = 0; // points
    virtual void addScriptMessageHandler(const std::string& name) = 0;
    virtual void removeScriptMessageHandler(const std::string& name) = 0;
    virtual void evaluateJavaScript(const std::string& script,
                                    std::function<void(std::optional<nlohmann::json>)> completion) = 0;
    enum class PointerPhase {
        down, // the primary button goes down at the point
        move, // the pointer moves there, dragging while the button is down
        up,   // the button comes up at the point
    };
    // A pointer event at `at`, in points from the page area's top-left corner, landing where the page drew
    // that point.
    virtual void pointer(PointerPhase phase, ui::Point at) = 0;
    // Scrolls whatever scrolls under `at` by `delta` points of content offset (positive y shows what lies
    // further down), at once.
    virtual void scroll(ui::Point at, ui::Point delta) = 0;

protected:
    // Forwarders to the view's private hooks.
    static void renderedFrame(WebView& view, std::shared_ptr<const graphics::Image> frame);
    static void finishedLoad(WebView& view, bool ok, const std::string& error);
    static bool decideNavigation(WebView& view, const std::string& url, bool isMainFrame, bool userInitiated);
    static void receivedMessage(WebView& view, const struct ScriptMessage& message);
};

} // namespace quorbel::web
