/*
 * Draws a red rounded card with one wrapping label inset by fixed padding. setMessage replaces the
 * text and asks for layout. heightForWidth measures the card for a given width with the same
 * padding that layoutSubviews uses to place the label.
 */
#include "Editor/SaveFailureNoticeView.h"

#include "platform/ui/Label.h"
#include "platform/ui/text/Font.h"

#include <algorithm>
#include <cmath>

using namespace quorbel::ui;

namespace {

constexpr double kHorizontalPadding = 14;
constexpr double kVerticalPadding = 10;

} // namespace

SaveFailureNoticeView::SaveFailureNoticeView() {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::rgba(0.62, 0.14, 0.13, 0.94));
    setCornerRadius(10);
    label_ = std::make_shared<Label>();
    // Zero lines lets the message wrap to as many lines as it needs.
    label_->setNumberOfLines(0);
    label_->setFont(Font::systemFont(14));
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::left);
    addSubview(label_);
}

const std::string& SaveFailureNoticeView::message() const {
    return label_->text();
}

void SaveFailureNoticeView::setMessage(std::string message) {
    label_->setText(std::move(message));
    setNeedsLayout();
}

double SaveFailureNoticeView::heightForWidth(double width) const {
    // Example: a width of 300 gives a text width of 272. A label 51.3 tall becomes 52, plus 20 of
    // padding, for a height of 72. Widths under 28 measure as zero text width.
    const double textWidth = std::max(0.0, width - 2 * kHorizontalPadding);
    return std::ceil(label_->sizeThatFits({textWidth, 0}).height) + 2 * kVerticalPadding;
}

void SaveFailureNoticeView::layoutSubviews() {
    View::layoutSubviews();
    const auto b = bounds();
    label_->setFrame({kHorizontalPadding, kVerticalPadding,
                      std::max(0.0, b.size.width - 2 * kHorizontalPadding),
                      std::max(0.0, b.size.height - 2 * kVerticalPadding)});
}
