#pragma once

// The kind of edit tool attached to the canvas host. Each menu of the menu bar has its own tool.
enum class EditControllerKind : int {
    none = 0,       // no tool: the canvas gestures only select layers
    displace = 1,   // the displacement brush (Animate menu); gestures paint the layer's displacement map
    mask = 2,       // the mask brush (Mix menu); gestures paint the layer's mask
    adjustment = 3, // the adjustment tool (Adjust menu); gestures move, scale and turn the layer's node
};
