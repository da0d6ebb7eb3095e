#pragma once

#include <optional>

#include "platform/ui/controls/Control.h"

namespace quorbel::ui {

// A row of dots, one per page, the current one highlighted. A tap right of the current dot moves one page
// on, left of it one back, and sends valueChanged.
class PageControl : public Control {
public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;
    explicit PageControl(Rect frame = {});

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    // Kept within 0...numberOfPages - 1.
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage = false;
    std::optional<Color> pageIndicatorTintColor;
    std::optional<Color> currentPageIndicatorTintColor;

    Size sizeForNumberOfPages(int pages) const;
    Size intrinsicContentSize() const override { return sizeForNumberOfPages(numberOfPages_); }
    void endTracking(const Touch* touch, const Event* event) override;
    bool ownsSingleTap() const override { return isEnabled(); }

protected:
    void drawContent(Canvas& canvas) const override;

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
};

} // namespace quorbel::ui
