#pragma once

#include <optional>
#include <string>

namespace quorbel::ui {

// The desktop clipboard while a window system is up: on X, through a selection of our own that hands text of
// any size over whole or not at all; elsewhere (Wayland) through SDL. Without one (headless runs and tests) a
// process-local stand-in, so copying always works and can be read back.
class Clipboard {
public:
    static void setString(const std::string& text);
    // The clipboard's text byte for byte, NULs included (an editor takes them out with the other control
    // characters). Nullopt when it holds no text or the text could not be had: never an older text.
    static std::optional<std::string> string();
};

} // namespace quorbel::ui
