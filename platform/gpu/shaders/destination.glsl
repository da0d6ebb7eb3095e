// The colour already in the render target at this fragment, for pipelines made with
// RenderPipelineDescriptor::readsDestination (the shader then writes the final colour itself; fixed
// blending is off). Usage in a fragment shader, after bindings.glsl:
//   #include "platform/gpu/shaders/destination.glsl"
//   vec4 backdrop = QV_DESTINATION_COLOR();   // premultiplied, as stored
// The build compiles such shaders once per way of reading the destination; the layer picks the variant.
#ifndef QV_DESTINATION_GLSL
#define QV_DESTINATION_GLSL

#if defined(QV_DESTINATION_INPUT)
layout(input_attachment_index = 0, set = 0, binding = QV_DESTINATION_INPUT_BINDING) uniform subpassInput
    qvDestination;
#define QV_DESTINATION_COLOR() subpassLoad(qvDestination)
#elif defined(QV_DESTINATION_INPUT_MS)
layout(input_attachment_index = 0, set = 0, binding = QV_DESTINATION_INPUT_BINDING) uniform subpassInputMS
    qvDestination;
#define QV_DESTINATION_COLOR() subpassLoad(qvDestination, gl_SampleID)
#elif defined(QV_DESTINATION_TEXTURE)
layout(set = 0, binding = QV_DESTINATION_TEXTURE_BINDING) uniform texture2D qvDestination;
#define QV_DESTINATION_COLOR() texelFetch(sampler2D(qvDestination, qvFetchSampler), ivec2(gl_FragCoord.xy), 0)
#elif defined(QV_DESTINATION_TEXTURE_MS)
layout(set = 0, binding = QV_DESTINATION_TEXTURE_BINDING) uniform texture2DMS qvDestination;
#define QV_DESTINATION_COLOR() \
  texelFetch(sampler2DMS(qvDestination, qvFetchSampler), ivec2(gl_FragCoord.xy), gl_SampleID)
#else
// Compiled without a destination path: the function is used with readsDestination only.
#define QV_DESTINATION_COLOR() vec4(0.0)
#define QV_DESTINATION_UNAVAILABLE 1
#endif

#endif
