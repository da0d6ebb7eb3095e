#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace quorbel::ui {
class Label;
}

// The banner over the top of the canvas while the project's changes cannot be stored: a few lines on a
// red rounded card. It takes no touches, so a stroke begun under it reaches the canvas.
class SaveFailureNoticeView : public quorbel::ui::View {
public:
    SaveFailureNoticeView();

    const std::string& message() const;
    void setMessage(std::string message);
    // The card's height at `width` with every line of the message shown.
    double heightForWidth(double width) const;

    void layoutSubviews() override;

private:
    std::shared_ptr<quorbel::ui::Label> label_;
};
