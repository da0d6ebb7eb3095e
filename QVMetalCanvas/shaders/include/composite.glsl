// The final colour of a quad fragment. Built plainly, the pipeline's fixed blending does premultiplied
// source-over; built to read the destination, the shader applies the blending mode and composites itself.
#ifndef QV_ENGINE_COMPOSITE
#define QV_ENGINE_COMPOSITE

#include "platform/gpu/shaders/destination.glsl"
#include "QVMetalCanvas/shaders/include/blending.glsl"

vec4 qvComposite(vec4 source) {
#if defined(QV_DESTINATION_UNAVAILABLE)
    return source;
#else
    vec4 destination = QV_DESTINATION_COLOR();
    vec4 blended = qvBlend(qvBlendingMode(), source, destination);
    return blended + destination * (1.0 - blended.a);
#endif
}

#endif
