/*
 * Installs a factory that makes the editor open this sheet. The sheet is its own delegate and
 * passes its close and download events on to the editor, if the editor still exists.
 */
#include "App/EditorTutorialsSheet.h"

#include "Editor/EditorViewController.h"

std::shared_ptr<EditorTutorialsSheet>
EditorTutorialsSheet::make(const std::shared_ptr<quorbel::web::WebView>& webView,
                           const std::shared_ptr<EditorViewController>& editor) {
    auto sheet = std::shared_ptr<EditorTutorialsSheet>(new EditorTutorialsSheet());
    sheet->webView = webView;
    sheet->editor_ = editor;
    // The sheet handles its own delegate calls, so they reach the editor without any other object.
    sheet->delegate = sheet;
    return sheet;
}

void EditorTutorialsSheet::installForEditors() {
    EditorViewController::setTutorialsFactory(
        [](const std::shared_ptr<quorbel::web::WebView>& webView,
           const std::shared_ptr<EditorViewController>& editor) { return make(webView, editor); });
}

void EditorTutorialsSheet::tutorialsDidClose() {
    // The editor is held weakly: once it has gone, the event is dropped.
    if (auto editor = editor_.lock())
        editor->tutorialsDidClose();
}

// The page's image goes nowhere: the editor takes no action on it.
void EditorTutorialsSheet::tutorialsDidDownloadImage(TutorialsViewController&) {
    if (auto editor = editor_.lock())
        editor->tutorialsDidDownloadImage(nullptr);
}
