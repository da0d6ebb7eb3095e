#pragma once

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// The display the app's window fills: bounds in points, and how many pixels make a point.
class Screen {
public:
    // From QUORBEL_SCREEN ("WxH@scale", e.g. "390x844@3") or a phone-sized portrait default of 375x667@2.
    static Screen& main();

    Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    double scale() const { return scale_; }
    double nativeScale() const { return scale_; }
    Rect nativeBounds() const { return {0, 0, size_.width * scale_, size_.height * scale_}; }
    int maximumFramesPerSecond() const { return 60; }

    // Parses "WxH@scale" ("@scale" optional, 1 then); nullopt for anything else or non-positive numbers.
    static std::optional<Screen> parse(const std::string& text);
    void configure(Size size, double scale);

    Screen(Size size, double scale) : size_(size), scale_(scale) {}

private:
    Size size_;
    double scale_;
};

} // namespace quorbel::ui
