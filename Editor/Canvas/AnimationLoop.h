#pragma once

// The displacement animation's loop, one rule for the live canvas and the export. A layer's speed v (0...1)
// picks a speed factor f from ceil(v × 4): 0 → 1, 1 → 2, 2 → 3, 3 → 5, 4 → 6, any other value itself. The
// loop lasts 5 / f seconds, so every period divides 5 s and exports of whole seconds loop seamlessly.
// All arithmetic is in single precision.

float animationSpeedFactor(float speed);

// 5 / factor seconds.
float animationLoopPeriod(float speed);

// fmod(time / period, 1): in [0, 1) for time >= 0, growing linearly and wrapping every period.
float animationPhase(float time, float speed);
