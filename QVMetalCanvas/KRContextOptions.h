#pragma once

#include "platform/gpu/Types.h"

// Settings shared by reference between a context, its pipeline cache and its canvases: a change made through
// any holder is seen by all. KRContext fills in the values of a context made without options.
class KRContextOptions {
public:
    quorbel::gpu::PixelFormat colorPixelFormat = quorbel::gpu::PixelFormat::bgra8Unorm;
    int preferredFPS = 120;
    quorbel::gpu::ClearColor clearColor{0, 0, 0, 1};
    int sampleCount = 1;
    bool captureFramebuffer = true;
};
