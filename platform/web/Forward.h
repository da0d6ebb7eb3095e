/*
 * Names the web layer's types so headers can refer to them without their definitions.
 */
#pragma once

namespace quorbel::web {

struct SecurityOrigin;
struct FrameInfo;
struct ScriptMessage;
struct WebViewConfiguration;
class ScriptMessageHandler;
class UserContentController;
class WebNavigationDelegate;
class WebView;
class WebEngine;

} // namespace quorbel::web
