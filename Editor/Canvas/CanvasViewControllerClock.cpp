// The canvas host's animation clock: the phase of every layer before each frame, the clock advanced after
// each completed frame, play and stop.

#include "Editor/Canvas/AnimationLoop.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"

void CanvasViewController::canvasWillRender(KRCanvas&) {
    strokeReadback_.frameWillRender();
    if (!isPlaying || isPaused) {
        return;
    }
    for (auto& [id, node] : layerModels) {
        node->animateBy = animationPhase(time, node->animationSpeed);
    }
}

void CanvasViewController::canvasDidRender(KRCanvas&) {
    readBackEndedStrokes();
    if (!lastFrameRenderTime) {
        lastFrameRenderTime = uptimeNanoseconds();
        return;
    }
    const std::uint64_t now = uptimeNanoseconds();
    const std::uint64_t delta = now - *lastFrameRenderTime;
    lastFrameRenderTime = uptimeNanoseconds();
    if (isPlaying && !isPaused) {
        time += static_cast<float>(delta) / 1e9f;
    }
}

void CanvasViewController::setPlaying(bool playing) {
    isPlaying = playing;
    if (playing) {
        return;
    }
    time = 0;
    for (auto& [id, node] : layerModels) {
        node->animateBy = 0;
    }
}
