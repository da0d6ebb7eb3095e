/*
 * Forwards the web view's finish and fail events to the stored callbacks and skips either when it
 * is empty. The engine's error text is dropped.
 */
#include "Editor/Tutorials/TutorialsPageObserver.h"

void TutorialsPageObserver::webViewDidFinish(quorbel::web::WebView&) {
    if (onFinish_)
        onFinish_();
}

void TutorialsPageObserver::webViewDidFail(quorbel::web::WebView&, const std::string&) {
    if (onFailure_)
        onFailure_();
}
