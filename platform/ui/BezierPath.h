#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// A vector path made of closed or open subpaths of lines and cubic curves. Used for shape masks; curves are
// flattened into polygons when the path is filled.
class BezierPath {
public:
    enum Corner : unsigned { topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8, allCorners = 15 };

    BezierPath() = default;
    static BezierPath rect(const Rect& r);
    static BezierPath roundedRect(const Rect& r, double cornerRadius);
    static BezierPath roundedRect(const Rect& r, unsigned byRoundingCorners, Size cornerRadii);
    static BezierPath ovalIn(const Rect& r);
    static BezierPath polygon(const std::vector<Point>& points);

    void moveTo(Point p);
    void addLineTo(Point p);
    void addCurveTo(Point end, Point control1, Point control2);
    void addQuadCurveTo(Point end, Point control);
    void close();
    bool isEmpty() const { return subpaths_.empty(); }

    // Polygons approximating every subpath, curves split finely enough for `tolerance` points of error.
    std::vector<std::vector<Point>> flattened(double tolerance = 0.25) const;
    // Non-zero winding fill rule, as the toolkit's default.
    bool contains(Point p) const;
    Rect bounds() const;
    BezierPath applying(const AffineTransform& t) const;

private:
    struct Segment {
        bool isCurve = false;
        Point c1, c2, end;
    };
    struct Subpath {
        Point start;
        std::vector<Segment> segments;
        bool closed = false;
    };
    std::vector<Subpath> subpaths_;
    Point current_;
};

} // namespace quorbel::ui
