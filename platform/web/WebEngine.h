#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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
    enum class PointerPhase { down, move, up };
    // A pointer event at (x, y) points from the page area's top-left corner.
    virtual void pointer(PointerPhase phase, int x, int y) = 0;

protected:
    // Forwarders to the view's private hooks.
    static void renderedFrame(WebView& view, std::shared_ptr<const graphics::Image> frame);
    static void finishedLoad(WebView& view, bool ok, const std::string& error);
    static bool decideNavigation(WebView& view, const std::string& url, bool isMainFrame, bool userInitiated);
    static void receivedMessage(WebView& view, const struct ScriptMessage& message);
};

} // namespace quorbel::web
