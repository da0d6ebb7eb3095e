#pragma once

#include <memory>

#include "platform/ui/controls/Control.h"

// Sends a control's touch-up-inside to `method` of `target`, held weakly (a control never keeps its target).
template <class T>
void onTouchUpInside(quorbel::ui::Control& control, const std::shared_ptr<T>& target, void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    control.addTarget(
        [weak, method](quorbel::ui::Control&) {
            if (auto strong = weak.lock())
                ((*strong).*method)();
        },
        quorbel::ui::ControlEvent::touchUpInside);
}
