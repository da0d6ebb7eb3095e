#pragma once

#include "platform/ui/Color.h"

// The two looks of the export sheet's tabs and chips.
struct ExportButtonLook {
    quorbel::ui::Color foreground; // label text and icon tint
    quorbel::ui::Color background;

    static ExportButtonLook active() { return {quorbel::ui::Color::white(), quorbel::ui::Color::black()}; }
    static ExportButtonLook inactive() {
        return {quorbel::ui::Color::black(), quorbel::ui::Color::rgba(0.94, 0.94, 0.94, 1)};
    }
    static ExportButtonLook of(bool isActive) { return isActive ? active() : inactive(); }

    // How long a press takes to change the look.
    static constexpr double kHighlightDuration = 0.2;
};
