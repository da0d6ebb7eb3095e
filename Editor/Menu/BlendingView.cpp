/*
 * Masks the picker panel to its outline on every layout pass, so the shape follows any change of
 * size.
 */
#include "Editor/Menu/BlendingView.h"

using namespace quorbel::ui;

BezierPath BlendingView::outline(double w, double h) {
    BezierPath path;
    path.moveTo({6, 0});
    path.addLineTo({w - 6, 0});
    path.addCurveTo({w, 6}, {w - 3, 0}, {w, 3});
    // The lower end: two curves meet at the bottom centre (w/2, h), starting w/2 above the bottom
    // on each side; for w 120, the straight sides end at h − 60.
    path.addLineTo({w, h - w / 2});
    path.addCurveTo({w / 2, h}, {w, h - w / 4}, {3 * w / 4, h});
    path.addCurveTo({0, h - w / 2}, {w / 4, h}, {0, h - w / 4});
    path.addLineTo({0, 6});
    path.addCurveTo({6, 0}, {0, 3}, {3, 0});
    path.close();
    return path;
}

void BlendingView::layoutSubviews() {
    View::layoutSubviews();
    setMaskPath(outline(bounds().width(), bounds().height()));
}
