#pragma once

namespace quorbel::graphics {

// Sizes and rectangles of the graphics layer. Points are pixels divided by an image's scale.
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle on the pixel grid: x, y of the top-left pixel, y grows downwards.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Maps a point (x, y) to (a·x + c·y + tx, b·x + d·y + ty): the layout of CGAffineTransform.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    // `*this` applied first, then `next`.
    AffineTransform then(const AffineTransform& next) const;
    // Prepend operations the way a drawing context concatenates them: the new step acts first.
    AffineTransform translatedBy(double x, double y) const { return translation(x, y).then(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).then(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).then(*this); }

    double determinant() const { return a * d - b * c; }
    // Nullopt-free: a singular transform inverts to all zeros; check determinant() first.
    AffineTransform inverted() const;
    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace quorbel::graphics
