#pragma once

#include <optional>
#include <string>

#include "platform/ui/View.h"

// One row of a tool menu's table: the option it edits, its caption (a localisation key with its comment),
// the button it gets and what a tap does.
struct ToolMenuItem {
    enum class Action {
        modeOn,          // turns its option on and the other of the mode pair off
        slider,          // opens the value slider on its option
        brushSizeSlider, // the same, with the menu bar's brush-size preview
        blending,        // opens the blending picker on its option
        clear,           // posts the menu's clear request
    };

    std::string key;
    std::string caption;
    std::string comment;
    Action action;
    // An icon button shows this image; a label button (no image) starts at `initialValue`.
    std::optional<std::string> imageName;
    int initialValue = 0;
    quorbel::ui::ContentMode contentMode = quorbel::ui::ContentMode::center;
};
