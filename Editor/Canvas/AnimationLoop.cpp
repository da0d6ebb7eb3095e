/*
 * Maps a layer's speed to its loop factor, period and phase, so one speed table drives all three.
 */
#include "Editor/Canvas/AnimationLoop.h"

#include <cmath>

float animationSpeedFactor(float speed) {
    // For example, speed 0.6 gives ceil(2.4) = 3, so the factor is 5 and the period is 1 s.
    const float step = std::ceil(speed * 4);
    if (step == 0) {
        return 1;
    }
    if (step == 1) {
        return 2;
    }
    if (step == 2) {
        return 3;
    }
    if (step == 3) {
        return 5;
    }
    if (step == 4) {
        return 6;
    }
    return step;
}

float animationLoopPeriod(float speed) {
    return 5.0f / animationSpeedFactor(speed);
}

float animationPhase(float time, float speed) {
    return std::fmod(time / animationLoopPeriod(speed), 1.0f);
}
