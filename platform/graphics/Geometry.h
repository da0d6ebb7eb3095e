#pragma once

#include <cmath>

// The one set of geometry types of the platform layer. The UI toolkit names them quorbel::ui::Point, Size,
// Rect and AffineTransform (aliases of these), so graphics and UI code pass them to each other unchanged.
namespace quorbel::graphics {

// Geometry in points (pixels divided by the scale). Doubles throughout, like the phone toolkit's CGFloat on
// 64-bit devices.
struct Point {
    double x = 0;
    double y = 0;

    static Point zero() { return {}; }
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    static Size zero() { return {}; }
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    static Rect zero() { return {}; }

    double minX() const { return std::fmin(origin.x, origin.x + size.width); }
    double minY() const { return std::fmin(origin.y, origin.y + size.height); }
    double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
    double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Half-open like the phone toolkit: the max edges are outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    Rect insetBy(double dx, double dy) const {
        return {minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    Rect unionWith(const Rect& o) const;
    Rect intersection(const Rect& o) const;
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    bool operator==(const Rect&) const = default;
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

// Row-vector affine transform, the layout of CGAffineTransform: [x y 1] * | a b 0 ; c d 0 ; tx ty 1 |, so
//   x' = a*x + c*y + tx,  y' = b*x + d*y + ty.
// t1.concatenating(t2) (also spelled t1.then(t2)) applies t1 first, then t2. translatedBy/scaledBy/rotatedBy
// prepend the new operation the way a drawing context concatenates them, so it acts in the transform's
// local (already transformed) coordinates. A positive angle turns +x toward +y, which is clockwise on screen
// because y grows downward.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform scale(double s) { return scale(s, s); }
    static AffineTransform rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    bool isIdentity() const { return *this == identity(); }
    AffineTransform concatenating(const AffineTransform& t2) const;
    AffineTransform then(const AffineTransform& next) const { return concatenating(next); }
    AffineTransform translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }

    double determinant() const { return a * d - b * c; }
    bool isInvertible() const { return determinant() != 0; }
    // The identity itself when the transform cannot be inverted, as Core Graphics answers.
    AffineTransform inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect applyToRect(const Rect& r) const;
    bool operator==(const AffineTransform&) const = default;
};

inline Point operator*(Point p, const AffineTransform& t) {
    return t.apply(p);
}

} // namespace quorbel::graphics
