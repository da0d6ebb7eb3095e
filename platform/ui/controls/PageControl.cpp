/*
 * Keeps a page count with a current page clamped to it, draws the dots centred in the bounds, and
 * turns a tap into a one-page step. The same row-width formula is used for sizing, hit testing and
 * drawing, so taps match the dots drawn.
 */
#include "platform/ui/controls/PageControl.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace quorbel::ui {

PageControl::PageControl(Rect frame) : Control(frame) {
    setBackgroundColor(std::nullopt);
}

void PageControl::setNumberOfPages(int pages) {
    // Negative counts become 0. The current page is clamped again, e.g. shrinking from 5 pages to
    // 3 with page 4 current moves it to 2.
    numberOfPages_ = std::max(0, pages);
    setCurrentPage(currentPage_);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    // With no pages the range is 0...0, so the current page stays 0.
    int clamped = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
    if (clamped == currentPage_)
        return;
    currentPage_ = clamped;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0)
        return {0, 26};
    // E.g. 3 pages: 3·7 + 2·9 + 16 = 55 wide, 26 high.
    return {pages * kDotDiameter + (pages - 1) * kDotSpacing + 16, 26};
}

void PageControl::endTracking(const Touch* touch, const Event*) {
    if (!touch || numberOfPages_ <= 1 || !isTouchInside())
        return;
    Point p = touch->location(this);
    double rowWidth = numberOfPages_ * kDotDiameter + (numberOfPages_ - 1) * kDotSpacing;
    double left = bounds().midX() - rowWidth / 2;
    double currentX = left + currentPage_ * (kDotDiameter + kDotSpacing) + kDotDiameter / 2;
    int before = currentPage_;
    // Compares the tap with the current dot's centre. E.g. 3 pages in a 100-wide bounds: the row
    // is 39 wide from 30.5, so page 0's centre is 34, and a tap at x = 50 moves to page 1. At
    // either end the clamp keeps the page and no valueChanged is sent.
    setCurrentPage(p.x > currentX ? currentPage_ + 1 : currentPage_ - 1);
    if (currentPage_ != before)
        sendActions(ControlEvent::valueChanged);
}

void PageControl::drawContent(Canvas& canvas) const {
    // Nothing is drawn with no pages, or with a single page when hidesForSinglePage is set.
    if (numberOfPages_ <= 0 || (hidesForSinglePage && numberOfPages_ == 1))
        return;
    Rect b = bounds();
    double rowWidth = numberOfPages_ * kDotDiameter + (numberOfPages_ - 1) * kDotSpacing;
    double x = b.midX() - rowWidth / 2;
    double y = b.midY() - kDotDiameter / 2;
    Color other = pageIndicatorTintColor.value_or(Color::white(1, 0.35));
    Color current = currentPageIndicatorTintColor.value_or(Color::white());
    for (int i = 0; i < numberOfPages_; ++i) {
        canvas.fillRoundedRect({x, y, kDotDiameter, kDotDiameter}, kDotDiameter / 2,
                               i == currentPage_ ? current : other);
        x += kDotDiameter + kDotSpacing;
    }
}

} // namespace quorbel::ui
