#pragma once

#include "Editor/Export/ExportViewController.h"
#include "platform/ui/Color.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>

namespace quorbel::ui::testing {

// The export sheet presented, animated, over a plain blue screen that fills `window`; the caller lets the
// run loop slide it in.
inline std::shared_ptr<ExportViewController> presentSheetOverAPicture(Window& window) {
    auto root = std::make_shared<ViewController>();
    window.setRootViewController(root);
    root->view()->setBackgroundColor(Color::rgba(0.2, 0.45, 0.7, 1));
    auto sheet = ExportViewController::make();
    root->present(sheet, true);
    return sheet;
}

} // namespace quorbel::ui::testing
