#pragma once

namespace quorbel::ui {

// A straight (not premultiplied) RGBA colour with components in 0...1; the compositor premultiplies when it
// draws.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // The grey level w (white(0.13) is the dark grey of the menus); white() is opaque white.
    static Color white(double w = 1, double alpha = 1) { return {w, w, w, alpha}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color systemGray() { return {142 / 255.0, 142 / 255.0, 147 / 255.0, 1}; }

    Color withAlphaComponent(double alpha) const { return {r, g, b, alpha}; }
    bool operator==(const Color&) const = default;
};

} // namespace quorbel::ui
