/*
 * For builds without a web engine: make returns nothing.
 */
#include "platform/web/WebEngine.h"

namespace quorbel::web {

std::unique_ptr<WebEngine> WebEngine::make(WebView&, int, int) {
    return nullptr;
}

} // namespace quorbel::web
