#pragma once

// The window the screen benchmarks draw in: headless, at the default phone size and scale.

#include <memory>

#include "platform/ui/Window.h"

namespace quorbel::bench {

inline std::shared_ptr<ui::Window> makeHeadlessPhoneWindow() {
    ui::WindowOptions options;
    options.headless = true;
    options.size = ui::Size{375, 667};
    options.scale = 2;
    return ui::Window::make(options);
}

} // namespace quorbel::bench
