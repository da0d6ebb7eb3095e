#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

// Lets a panel's cover hear only the taps outside the panel, so a tap on the panel goes to the panel's own
// recogniser and the panel never finishes twice for one touch.
class CoverTapFilter : public quorbel::ui::GestureRecognizerDelegate {
public:
    explicit CoverTapFilter(std::weak_ptr<quorbel::ui::View> panel) : panel_(std::move(panel)) {}

    bool shouldReceive(quorbel::ui::GestureRecognizer&, const quorbel::ui::Touch& touch) override {
        auto panel = panel_.lock();
        auto touched = touch.view();
        return !panel || !touched || !touched->isDescendant(panel.get());
    }

private:
    std::weak_ptr<quorbel::ui::View> panel_;
};
