#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web/WebView.h"

// Watches the help page's loads for the tutorials sheet: a finished load calls `onFinish`, a failed one
// `onFailure` (the engine's own error text is not passed on; the sheet says in its own words that help
// cannot be reached).
class TutorialsPageObserver : public quorbel::web::WebNavigationDelegate {
public:
    static std::shared_ptr<TutorialsPageObserver> make(std::function<void()> onFinish,
                                                       std::function<void()> onFailure) {
        return std::shared_ptr<TutorialsPageObserver>(
            new TutorialsPageObserver(std::move(onFinish), std::move(onFailure)));
    }
    void webViewDidFinish(quorbel::web::WebView& webView) override;
    void webViewDidFail(quorbel::web::WebView& webView, const std::string& error) override;

private:
    TutorialsPageObserver(std::function<void()> onFinish, std::function<void()> onFailure)
        : onFinish_(std::move(onFinish)), onFailure_(std::move(onFailure)) {}
    std::function<void()> onFinish_;
    std::function<void()> onFailure_;
};
