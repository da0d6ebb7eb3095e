#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "platform/ui/GestureRecognizer.h"

class KRCanvas;

// Told before and after every frame of a canvas: will-render on the main thread inside the frame, before
// the update pass; did-render on the main queue once the GPU has completed the frame.
class KRCanvasDelegate {
public:
    virtual ~KRCanvasDelegate() = default;
    virtual void canvasWillRender(KRCanvas& canvas) = 0;
    virtual void canvasDidRender(KRCanvas& canvas) = 0;
};

// Touches on the canvas in viewport pixels, as (x, y, 1), with the recogniser's state. Translations,
// scales and rotations are the change since the previous event of the same gesture.
class KRCanvasGestureDelegate {
public:
    using State = quorbel::ui::GestureRecognizerState;
    virtual ~KRCanvasGestureDelegate() = default;
    virtual void didTap(KRCanvas& canvas, State state, float3 location) = 0;
    virtual void didPan(KRCanvas& canvas, State state, float3 location, float3 translation) = 0;
    virtual void didPinch(KRCanvas& canvas, State state, float3 location, float scale) = 0;
    virtual void didRotate(KRCanvas& canvas, State state, float3 location, float rotation) = 0;
};
