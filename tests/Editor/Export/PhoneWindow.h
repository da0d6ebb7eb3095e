#pragma once

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

#include <filesystem>
#include <memory>

namespace quorbel::ui::testing {

// A headless phone-sized window (390 × 844 points) with the screen set to match and the app's images found
// in the source tree.
inline std::shared_ptr<Window> makePhoneWindow(double scale) {
    ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                 "resources");
    Screen::main().configure({390, 844}, scale);
    WindowOptions options;
    options.headless = true;
    options.size = Size{390, 844};
    options.scale = scale;
    return Window::make(options);
}

} // namespace quorbel::ui::testing
