/*
 * Builds vector paths either from shape helpers or from move, line and curve calls, storing each
 * as subpaths of line and cubic segments plus a current point that the next segment starts from.
 * The queries never read curves directly: contains() and bounds() both work on the polygons
 * flattened() produces, so their precision follows its default tolerance. applying() maps every
 * stored point, control points included, through an affine transform.
 */
#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>

namespace quorbel::ui {

namespace {
// Control-point distance for a quarter circle drawn with one cubic curve.
constexpr double kQuarterArc = 0.5522847498;
} // namespace

BezierPath BezierPath::rect(const Rect& r) {
    return polygon({{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}});
}

BezierPath BezierPath::roundedRect(const Rect& r, double cornerRadius) {
    return roundedRect(r, allCorners, {cornerRadius, cornerRadius});
}

BezierPath BezierPath::roundedRect(const Rect& r, unsigned corners, Size radii) {
    // Radii are clamped to half the side, so a radius of 30 on a 40-wide rect becomes 20 and
    // opposite roundings meet without crossing. Negative radii become 0.
    double rx = std::clamp(radii.width, 0.0, r.width() / 2),
           ry = std::clamp(radii.height, 0.0, r.height() / 2);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    // Each flag is 1 or 0 and multiplies the radius, so an unrounded corner's two edges run
    // exactly to the corner point.
    auto rtl = (corners & topLeft) ? 1.0 : 0.0, rtr = (corners & topRight) ? 1.0 : 0.0;
    auto rbl = (corners & bottomLeft) ? 1.0 : 0.0, rbr = (corners & bottomRight) ? 1.0 : 0.0;
    BezierPath p;
    // Starts on the top edge and goes top, right, bottom, left. Each rounded corner is one cubic
    // from the end of one edge to the start of the next, with both controls kx or ky in from the
    // corner's ends.
    p.moveTo({x0 + rx * rtl, y0});
    p.addLineTo({x1 - rx * rtr, y0});
    if (rtr > 0)
        p.addCurveTo({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky});
    p.addLineTo({x1, y1 - ry * rbr});
    if (rbr > 0)
        p.addCurveTo({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1});
    p.addLineTo({x0 + rx * rbl, y1});
    if (rbl > 0)
        p.addCurveTo({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky});
    p.addLineTo({x0, y0 + ry * rtl});
    if (rtl > 0)
        p.addCurveTo({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0});
    p.close();
    return p;
}

BezierPath BezierPath::ovalIn(const Rect& r) {
    // Four cubics, one per quadrant, starting at the rightmost point. With rx = 10, kx is about
    // 5.52, so the first curve leaves (cx+10, cy) heading toward (cx+10, cy+ky).
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    BezierPath p;
    p.moveTo({cx + rx, cy});
    p.addCurveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    p.addCurveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    p.addCurveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    p.addCurveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    p.close();
    return p;
}

BezierPath BezierPath::polygon(const std::vector<Point>& points) {
    BezierPath p;
    // An empty list gives an empty path. A single point gives a subpath with no segments, which
    // flattened() later leaves out.
    if (points.empty())
        return p;
    p.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        p.addLineTo(points[i]);
    p.close();
    return p;
}

void BezierPath::moveTo(Point p) {
    // Every call starts a new subpath, even when the previous one has no segments yet.
    subpaths_.push_back({p, {}, false});
    current_ = p;
}

void BezierPath::addLineTo(Point p) {
    // A segment on an empty path, or after close(), first opens a new subpath at current_. close()
    // has set current_ back to the closed subpath's start; a new path uses the default Point.
    if (subpaths_.empty() || subpaths_.back().closed)
        moveTo(current_);
    subpaths_.back().segments.push_back({false, {}, {}, p});
    current_ = p;
}

void BezierPath::addCurveTo(Point end, Point control1, Point control2) {
    if (subpaths_.empty() || subpaths_.back().closed)
        moveTo(current_);
    subpaths_.back().segments.push_back({true, control1, control2, end});
    current_ = end;
}

void BezierPath::addQuadCurveTo(Point end, Point control) {
    // The quadratic is raised to a cubic: each cubic control lies two thirds of the way from an
    // end point toward the quadratic control, which traces the same curve.
    Point start = current_;
    addCurveTo(end, start + (control - start) * (2.0 / 3.0), end + (control - end) * (2.0 / 3.0));
}

void BezierPath::close() {
    // Closing with no subpath does nothing. Otherwise the current point returns to the subpath's
    // start, so a following line begins there.
    if (subpaths_.empty())
        return;
    subpaths_.back().closed = true;
    current_ = subpaths_.back().start;
}

std::vector<std::vector<Point>> BezierPath::flattened(double tolerance) const {
    std::vector<std::vector<Point>> result;
    for (const Subpath& sp : subpaths_) {
        // The polygon holds the start, then each segment's end or curve samples; whether the
        // subpath was closed does not change it.
        std::vector<Point> poly{sp.start};
        Point from = sp.start;
        for (const Segment& s : sp.segments) {
            if (!s.isCurve) {
                poly.push_back(s.end);
            } else {
                // The control polygon's length bounds the curve's length, and the step count grows
                // with its square root over the tolerance. A hull of 100 at tolerance 0.25 gives
                // ceil(sqrt(400)) = 20 steps, kept between 2 and 256.
                double hull = std::hypot(s.c1.x - from.x, s.c1.y - from.y) +
                              std::hypot(s.c2.x - s.c1.x, s.c2.y - s.c1.y) +
                              std::hypot(s.end.x - s.c2.x, s.end.y - s.c2.y);
                int steps = std::clamp(
                    static_cast<int>(std::ceil(std::sqrt(hull / std::max(tolerance, 1e-3)))), 2, 256);
                for (int i = 1; i <= steps; ++i) {
                    // Cubic Bernstein weights at t. The loop starts at i = 1 because the point at
                    // t = 0 is the previous segment's end, which is already in the list.
                    double t = static_cast<double>(i) / steps, u = 1 - t;
                    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                    poly.push_back({w0 * from.x + w1 * s.c1.x + w2 * s.c2.x + w3 * s.end.x,
                                    w0 * from.y + w1 * s.c1.y + w2 * s.c2.y + w3 * s.end.y});
                }
            }
            from = s.end;
        }
        // A subpath with no segments yields one point and is dropped.
        if (poly.size() >= 2)
            result.push_back(std::move(poly));
    }
    return result;
}

bool BezierPath::contains(Point p) const {
    int winding = 0;
    for (const auto& poly : flattened()) {
        for (size_t i = 0; i < poly.size(); ++i) {
            // The index wraps, so the last point joins the first and every polygon is treated as a
            // ring.
            Point a = poly[i], b = poly[(i + 1) % poly.size()];
            // The sign of the cross product tells on which side of edge a→b the point lies. An
            // edge crossing the line through p toward larger y with p on its left adds 1; one
            // crossing toward smaller y with p on its right subtracts 1.
            double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y) {
                if (b.y > p.y && cross > 0)
                    ++winding;
            } else if (b.y <= p.y && cross < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

Rect BezierPath::bounds() const {
    bool first = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& poly : flattened()) {
        for (Point q : poly) {
            if (first) {
                x0 = x1 = q.x;
                y0 = y1 = q.y;
                first = false;
            }
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
    }
    // An empty path gives a zero rect at the origin. Bounds come from flattened points, so they
    // follow the curves and not their control points.
    return {x0, y0, x1 - x0, y1 - y0};
}

BezierPath BezierPath::applying(const AffineTransform& t) const {
    // Works on a copy. Line segments carry unused control points, which are mapped too.
    BezierPath out = *this;
    for (Subpath& sp : out.subpaths_) {
        sp.start = t.apply(sp.start);
        for (Segment& s : sp.segments) {
            s.c1 = t.apply(s.c1);
            s.c2 = t.apply(s.c2);
            s.end = t.apply(s.end);
        }
    }
    out.current_ = t.apply(current_);
    return out;
}

} // namespace quorbel::ui
