#pragma once

// What an edit tool asks of the canvas host: the factor from screen points to the canvas's viewport pixels
// (the canvas's viewport scale divided by the container zoom).
class LayerEditControllerDelegate {
public:
    virtual ~LayerEditControllerDelegate() = default;
    virtual float brushScale() = 0;
};
