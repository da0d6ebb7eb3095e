#pragma once

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

#include <filesystem>
#include <memory>

namespace quorbel::ui::testing {

// A headless window of `size` points (a phone's 390 × 844 unless told) with the screen set to match and the
// app's images found in the source tree.
inline std::shared_ptr<Window> makePhoneWindow(double scale, Size size = {390, 844}) {
    ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                 "resources");
    Screen::main().configure(size, scale);
    WindowOptions options;
    options.headless = true;
    options.size = size;
    options.scale = scale;
    return Window::make(options);
}

} // namespace quorbel::ui::testing
