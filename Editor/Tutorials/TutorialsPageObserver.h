#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web/WebView.h"

// Watches the help page's loads for the tutorials sheet: a load that fails calls `onFailure` (the engine's
// own error text is not passed on; the sheet says in its own words that help cannot be reached).
class TutorialsPageObserver : public quorbel::web::WebNavigationDelegate {
public:
    static std::shared_ptr<TutorialsPageObserver> make(std::function<void()> onFailure) {
        return std::shared_ptr<TutorialsPageObserver>(new TutorialsPageObserver(std::move(onFailure)));
    }
    void webViewDidFail(quorbel::web::WebView& webView, const std::string& error) override;

private:
    explicit TutorialsPageObserver(std::function<void()> onFailure) : onFailure_(std::move(onFailure)) {}
    std::function<void()> onFailure_;
};
