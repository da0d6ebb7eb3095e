#pragma once

#include <optional>
#include <string>

namespace quorbel::ui {

// The desktop clipboard through SDL when a window system is up; a process-local stand-in otherwise
// (headless runs and tests), so copying always works and can be read back.
class Clipboard {
public:
    static void setString(const std::string& text);
    static std::optional<std::string> string();
};

} // namespace quorbel::ui
