#pragma once

class EditorViewController;

// The root controller's part in closing the editor: called once the project has been saved on close.
class EditorViewControllerDelegate {
public:
    virtual ~EditorViewControllerDelegate() = default;
    virtual void closeProject(EditorViewController& editor) = 0;
};
