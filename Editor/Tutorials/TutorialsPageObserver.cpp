#include "Editor/Tutorials/TutorialsPageObserver.h"

void TutorialsPageObserver::webViewDidFail(quorbel::web::WebView&, const std::string&) {
    if (onFailure_)
        onFailure_();
}
