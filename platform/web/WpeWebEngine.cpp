// The web engine on WPE WebKit: an offscreen view backend (fdo, shared-memory export) whose frames become
// images for the compositor, a user content manager for script messages, and a GLib main context pumped
// from our run loop.
#include "platform/web/WebEngine.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/foundation/Console.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/web/ChildProcesses.h"
#include "platform/web/ScriptMessage.h"
#include "platform/web/WebView.h"

namespace quorbel::web {

namespace {

// Loads the backend once per process; false when the machine has no WPE backend.
bool initializeBackend() {
    static const bool ready = [] {
        if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1"))
            return false;
        return static_cast<bool>(wpe_fdo_initialize_shm());
    }();
    return ready;
}

// Runs whatever GLib's default context has ready (the engine's sockets and timers), without waiting.
void pumpGLib() {
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

constexpr std::string_view webProcessName = "WPEWebProcess";
constexpr std::string_view networkProcessName = "WPENetworkProcess";
// How long a process of the engine is given to end when asked, and again once killed.
constexpr std::chrono::milliseconds endGrace{500};

// Engines alive in this process (main thread only).
int& liveEngineCount() {
    static int count = 0;
    return count;
}

std::string randomToken() {
    std::random_device device;
    std::string token;
    static const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += digits[device() % 16];
    return token;
}

uint32_t nowMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Moves the innermost element under the point that can still move that way (the page itself last) by the
// delta, at once; an area whose overflow is hidden does not move.
constexpr const char* scrollScript = R"((function (a) {
  var x = a[0], y = a[1], dx = a[2], dy = a[3];
  var root = document.scrollingElement || document.documentElement;
  function locked(el, horizontal) {
    var overflow = getComputedStyle(el)[horizontal ? 'overflowX' : 'overflowY'];
    return overflow === 'hidden' || overflow === 'clip';
  }
  function canMove(el, horizontal, d) {
    if (!d)
      return false;
    if (el === root) {
      if (locked(document.documentElement, horizontal) || (document.body && locked(document.body, horizontal)))
        return false;
    } else {
      var overflow = getComputedStyle(el)[horizontal ? 'overflowX' : 'overflowY'];
      if (overflow !== 'auto' && overflow !== 'scroll' && overflow !== 'overlay')
        return false;
    }
    var at = horizontal ? el.scrollLeft : el.scrollTop;
    var end = horizontal ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight;
    return d > 0 ? at < end - 0.5 : at > 0.5;
  }
  function move(el) {
    try {
      el.scrollBy({left: dx, top: dy, behavior: 'instant'});
    } catch (e) {
      el.scrollBy(dx, dy);
    }
  }
  for (var el = document.elementFromPoint(x, y); el && el !== root; el = el.parentElement) {
    if (el === document.body && root === document.documentElement)
      continue;
    if (canMove(el, true, dx) || canMove(el, false, dy))
      return move(el);
  }
  if (canMove(root, true, dx) || canMove(root, false, dy))
    move(root);
}))";
constexpr const char* inputWorld = "quorbel-input";

std::string jsonStringLiteral(const std::string& text) {
    return nlohmann::json(text).dump();
}

class WpeWebEngine final : public WebEngine {
public:
    WpeWebEngine(WebView& view, int width, int height, float scale);
    ~WpeWebEngine() override;

    void load(const std::string& url) override { webkit_web_view_load_uri(webView_, url.c_str()); }
    void stop() override { webkit_web_view_stop_loading(webView_); }
    void resize(int width, int height) override;
    void addScriptMessageHandler(const std::string& name) override;
    void removeScriptMessageHandler(const std::string& name) override;
    void evaluateJavaScript(const std::string& script,
                            std::function<void(std::optional<nlohmann::json>)> completion) override;
    void pointer(PointerPhase phase, ui::Point at) override;
    void scroll(ui::Point at, ui::Point delta) override;

private:
    static void exportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer);
    static void scriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data);
    void installShims();
    wpe_view_backend* backend() const {
        return wpe_view_backend_exportable_fdo_get_view_backend(exportable_);
    }
    // The engine takes input positions in device pixels and divides them by the scale it was given.
    int devicePixels(double points) const { return static_cast<int>(std::lround(points * scale_)); }

    WebView& view_;
    wpe_view_backend_exportable_fdo* exportable_ = nullptr;
    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    // The engine-side handler name: a random token the page cannot guess. Only the top frame gets the shim
    // that maps the names it posts to onto it, so a message through it comes from the main frame.
    std::string bridgeName_ = "quorbelBridge" + randomToken();
    std::set<std::string> names_;
    double scale_;
    bool buttonDown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Drives the engine from our run loop while it lives.
    std::shared_ptr<foundation::Timer> pump_;
};

WpeWebEngine::WpeWebEngine(WebView& view, int width, int height, float scale) : view_(view), scale_(scale) {
    ++liveEngineCount();
    pump_ = foundation::Timer::scheduledTimer(1.0 / 120.0, true, [](foundation::Timer&) { pumpGLib(); });
    static const wpe_view_backend_exportable_fdo_client client = {
        nullptr, nullptr, &WpeWebEngine::exportShmBuffer, nullptr, nullptr};
    exportable_ = wpe_view_backend_exportable_fdo_create(&client, this, static_cast<uint32_t>(width),
                                                         static_cast<uint32_t>(height));
    auto* backend = wpe_view_backend_exportable_fdo_get_view_backend(exportable_);
    auto* viewBackend = webkit_web_view_backend_new(
        backend,
        [](gpointer exportable) {
            wpe_view_backend_exportable_fdo_destroy(
                static_cast<wpe_view_backend_exportable_fdo*>(exportable));
        },
        exportable_);
    manager_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager_, bridgeName_.c_str());
    std::string signal = "script-message-received::" + bridgeName_;
    g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&WpeWebEngine::scriptMessage), this);
    webView_ = webkit_web_view_new_with_user_content_manager(viewBackend, manager_);
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(&WpeWebEngine::decidePolicy), this);
    g_signal_connect(webView_, "load-changed", G_CALLBACK(&WpeWebEngine::loadChanged), this);
    g_signal_connect(webView_, "load-failed", G_CALLBACK(&WpeWebEngine::loadFailed), this);
    wpe_view_backend_dispatch_set_device_scale_factor(backend, scale);
    wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                     wpe_view_activity_state_focused |
                                                     wpe_view_activity_state_in_window);
}

WpeWebEngine::~WpeWebEngine() {
    *alive_ = false;
    pump_->invalidate();
    g_signal_handlers_disconnect_by_data(manager_, this);
    g_signal_handlers_disconnect_by_data(webView_, this);
    // The page's process ends before its view and backend go: left to notice on its own that they have
    // gone, in the middle of a load and while the app exits, it may abort or outlive the app. The engine
    // kills the view's process, unless it is still starting; the last engine to go ends every page process
    // so that one cannot linger. None of the waits runs GLib's loop, so no other page acts meanwhile.
    const auto before = runningChildProcesses({webProcessName});
    webkit_web_view_terminate_web_process(webView_);
    if (--liveEngineCount() == 0) {
        if (!endChildProcesses({webProcessName}, endGrace))
            foundation::console::print("A page process of the web engine did not end.");
    } else {
        const auto deadline = std::chrono::steady_clock::now() + endGrace;
        while (!before.empty() && std::chrono::steady_clock::now() < deadline) {
            const auto running = runningChildProcesses({webProcessName});
            const bool oneEnded = std::any_of(before.begin(), before.end(), [&](pid_t pid) {
                return std::find(running.begin(), running.end(), pid) == running.end();
            });
            if (oneEnded)
                break;
            usleep(5000);
        }
    }
    g_object_unref(webView_);
    g_object_unref(manager_);
}

void WpeWebEngine::resize(int width, int height) {
    wpe_view_backend_dispatch_set_size(backend(), static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height));
}

void WpeWebEngine::installShims() {
    webkit_user_content_manager_remove_all_scripts(manager_);
    std::string names = nlohmann::json(std::vector<std::string>(names_.begin(), names_.end())).dump();
    std::string source =
        "(function(){var bridge=window.webkit.messageHandlers[" + jsonStringLiteral(bridgeName_) +
        "];var names=" + names +
        ";var handlers={};names.forEach(function(n){handlers[n]={postMessage:function(body){"
        "bridge.postMessage({name:n,body:body});}};});"
        "var original=window.webkit.messageHandlers;"
        "Object.defineProperty(window.webkit,'messageHandlers',{value:new Proxy(original,{get:"
        "function(t,k){return handlers.hasOwnProperty(k)?handlers[k]:undefined;}})});})();";
    auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);
}

void WpeWebEngine::addScriptMessageHandler(const std::string& name) {
    names_.insert(name);
    installShims();
}

void WpeWebEngine::removeScriptMessageHandler(const std::string& name) {
    names_.erase(name);
    installShims();
}

void WpeWebEngine::evaluateJavaScript(const std::string& script,
                                      std::function<void(std::optional<nlohmann::json>)> completion) {
    struct Pending {
        std::function<void(std::optional<nlohmann::json>)> completion;
        std::shared_ptr<bool> alive;
    };
    auto* pending = new Pending{std::move(completion), alive_};
    webkit_web_view_run_javascript(
        webView_, script.c_str(), nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
            GError* error = nullptr;
            auto* js = webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            std::optional<nlohmann::json> value;
            if (js) {
                char* text = jsc_value_to_json(webkit_javascript_result_get_js_value(js), 0);
                value = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json(nullptr);
                g_free(text);
                webkit_javascript_result_unref(js);
            }
            if (error)
                g_error_free(error);
            if (*owned->alive && owned->completion)
                owned->completion(value);
        },
        pending);
}

void WpeWebEngine::pointer(PointerPhase phase, ui::Point at) {
    const int x = devicePixels(at.x);
    const int y = devicePixels(at.y);
    const auto button1 = static_cast<uint32_t>(wpe_input_pointer_modifier_button1);
    wpe_input_pointer_event motion{wpe_input_pointer_event_type_motion, nowMilliseconds(), x, y, 0, 0,
                                   buttonDown_ ? button1 : 0u};
    wpe_view_backend_dispatch_pointer_event(backend(), &motion);
    if (phase == PointerPhase::move)
        return;
    buttonDown_ = phase == PointerPhase::down;
    wpe_input_pointer_event button{
        wpe_input_pointer_event_type_button, nowMilliseconds(), x, y, 1, buttonDown_ ? 1u : 0u,
        buttonDown_ ? button1 : 0u};
    wpe_view_backend_dispatch_pointer_event(backend(), &button);
}

void WpeWebEngine::scroll(ui::Point at, ui::Point delta) {
    // The engine's own wheel events are lost for good when the first one comes early in a page's life (the
    // page then never scrolls), so the page is scrolled from a world of our own, out of the page scripts'
    // reach. Positions are CSS pixels, which are points here.
    const auto arguments = nlohmann::json{at.x, at.y, delta.x, delta.y}.dump();
    const auto script = std::string(scrollScript) + "(" + arguments + ");";
    webkit_web_view_run_javascript_in_world(webView_, script.c_str(), inputWorld, nullptr, nullptr, nullptr);
}

void WpeWebEngine::exportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
    auto* self = static_cast<WpeWebEngine*>(data);
    auto* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    wl_shm_buffer_begin_access(shm);
    int width = wl_shm_buffer_get_width(shm);
    int height = wl_shm_buffer_get_height(shm);
    int stride = wl_shm_buffer_get_stride(shm);
    const auto* bytes = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // ARGB8888 little-endian is B, G, R, A in memory.
    for (int y = 0; y < height; ++y) {
        const auto* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
        auto* out = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            out[4 * x + 0] = row[4 * x + 2];
            out[4 * x + 1] = row[4 * x + 1];
            out[4 * x + 2] = row[4 * x + 0];
            out[4 * x + 3] = row[4 * x + 3];
        }
    }
    wl_shm_buffer_end_access(shm);
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(self->exportable_, buffer);
    renderedFrame(self->view_, graphics::Image::adopt(width, height, std::move(rgba), self->scale_));
    wpe_view_backend_exportable_fdo_dispatch_frame_complete(self->exportable_);
}

void WpeWebEngine::scriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<WpeWebEngine*>(data);
    char* text = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
    auto envelope = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    g_free(text);
    if (!envelope.is_object() || !envelope.contains("name") || !envelope["name"].is_string())
        return;
    ScriptMessage message;
    message.name = envelope["name"].get<std::string>();
    message.body = envelope.value("body", nlohmann::json());
    // The origin comes from the engine's own record of the main frame, never from the page.
    const char* uri = webkit_web_view_get_uri(self->webView_);
    message.frameInfo.isMainFrame = true;
    message.frameInfo.requestURL = uri ? uri : "";
    message.frameInfo.securityOrigin = SecurityOrigin::fromURL(message.frameInfo.requestURL);
    receivedMessage(self->view_, message);
}

gboolean WpeWebEngine::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WpeWebEngine*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    auto* request = webkit_navigation_action_get_request(action);
    std::string url = webkit_uri_request_get_uri(request);
    bool userInitiated = webkit_navigation_action_is_user_gesture(action);
    bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!newWindow && decideNavigation(self->view_, url, true, userInitiated)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (newWindow)
        (void)decideNavigation(self->view_, url, true, userInitiated);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WpeWebEngine::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED)
        finishedLoad(static_cast<WpeWebEngine*>(data)->view_, true, {});
}

gboolean WpeWebEngine::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    finishedLoad(static_cast<WpeWebEngine*>(data)->view_, false, error ? error->message : "load failed");
    return FALSE;
}

} // namespace

void WebEngine::endAllProcesses() {
    if (!endChildProcesses({webProcessName, networkProcessName}, endGrace))
        foundation::console::print("A process of the web engine did not end.");
}

std::unique_ptr<WebEngine> WebEngine::make(WebView& view, int width, int height, float scale) {
    if (!initializeBackend())
        return nullptr;
    return std::make_unique<WpeWebEngine>(view, width, height, scale);
}

} // namespace quorbel::web
