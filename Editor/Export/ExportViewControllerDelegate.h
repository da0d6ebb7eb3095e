#pragma once

#include <memory>

class CanvasViewController;

// What the export sheet needs of the editor that presents it.
class ExportViewControllerDelegate {
public:
    virtual ~ExportViewControllerDelegate() = default;
    // The editor's canvas host: its canvas, canvas size and play state.
    virtual std::shared_ptr<CanvasViewController> canvasController() = 0;
    // The sheet has gone: the editor's animation clock and frame loop run again.
    virtual void exportViewControllerDidClose() = 0;
};
