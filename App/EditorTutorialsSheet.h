#pragma once

#include <memory>

#include "Editor/Tutorials/TutorialsViewController.h"

class EditorViewController;

// The tutorials sheet as the editor opens it: the editor's web view (if it has one) and the editor told
// when the sheet has closed or a page-requested download has ended. The editor is held weakly.
class EditorTutorialsSheet : public TutorialsViewController, public TutorialsViewControllerDelegate {
public:
    static std::shared_ptr<EditorTutorialsSheet> make(const std::shared_ptr<quorbel::web::WebView>& webView,
                                                      const std::shared_ptr<EditorViewController>& editor);
    // Makes the editor open this sheet for its tutorials button.
    static void installForEditors();

    void tutorialsDidClose() override;
    void tutorialsDidDownloadImage(TutorialsViewController& controller) override;

private:
    EditorTutorialsSheet() = default;
    std::weak_ptr<EditorViewController> editor_;
};
