/*
 * Rounds each corner marker's corners to 2 points on every layout.
 */
#include "ImageSources/CropCornerView.h"

void CropCornerView::layoutSubviews() {
    View::layoutSubviews();
    setCornerRadius(2);
}
