/*
 * Computes the size of the brush preview circle and reads the zoom factors out of an affine
 * transform.
 */
#include "Editor/Menu/BrushPreviewSize.h"

#include <cmath>

double brushPreviewSize(std::optional<BrushPreviewMenu> menu, std::optional<float> normalValue, bool isPad) {
    if (!menu || !normalValue)
        return 1;
    double k = isPad ? 300 : 200;
    // On a phone with v 0.5: 200 × 0.5 + 5 = 105 for Animate, and 100.5 for Mix.
    double base = k * static_cast<double>(*normalValue);
    return base + (*menu == BrushPreviewMenu::animate ? 5 : 0.5);
}

double horizontalZoom(const quorbel::ui::AffineTransform& t) {
    // A uniform 2× scale with no rotation has a 2 and c 0, which gives a zoom of 2.
    return std::sqrt(t.a * t.a + t.c * t.c);
}

double verticalZoom(const quorbel::ui::AffineTransform& t) {
    return std::sqrt(t.b * t.b + t.d * t.d);
}
