/* The one numbering of the GPU layer's descriptor bindings.
 *
 * This file is read by both the C++ layer (through Bindings.h) and the GLSL sources (through
 * shaders/bindings.glsl), so it holds preprocessor definitions only, in the subset both languages accept.
 * Every render pipeline shares one push-descriptor set layout (set 0) and every compute pipeline another,
 * so bindings stay valid across pipeline changes inside an encoder.
 *
 * Render set: per-stage buffers (vertex and fragment) take both set*Buffer and set*Bytes at the same
 * index; they are storage buffers (std430). Vertices are pulled from vertex buffers by gl_VertexIndex.
 */
#ifndef QUORBEL_GPU_BINDING_TABLE
#define QUORBEL_GPU_BINDING_TABLE

#define QV_VERTEX_BUFFER_BASE 0
#define QV_VERTEX_BUFFER_COUNT 6
#define QV_FRAGMENT_BUFFER_BASE 6
#define QV_FRAGMENT_BUFFER_COUNT 6
#define QV_FRAGMENT_TEXTURE_BASE 12
#define QV_FRAGMENT_TEXTURE_COUNT 8
#define QV_FRAGMENT_SAMPLER_BASE 20
#define QV_FRAGMENT_SAMPLER_COUNT 4
/* Destination colour for pipelines that read it: the colour attachment as an input attachment, or a copy
 * of the backdrop as a texture. Only one of them is pushed for a given pipeline. */
#define QV_DESTINATION_INPUT_BINDING 24
#define QV_DESTINATION_TEXTURE_BINDING 25
/* An immutable nearest, clamp-to-edge sampler for texelFetch in every stage. */
#define QV_RENDER_FETCH_SAMPLER_BINDING 26
#define QV_RENDER_BINDING_COUNT 27

/* Compute set: texture i is visible both as a sampled image (reads) and as a format-less storage image
 * (writes); a kernel declares the one it needs. */
#define QV_COMPUTE_TEXTURE_BASE 0
#define QV_COMPUTE_TEXTURE_COUNT 8
#define QV_COMPUTE_IMAGE_BASE 8
#define QV_COMPUTE_BUFFER_BASE 16
#define QV_COMPUTE_BUFFER_COUNT 8
#define QV_COMPUTE_SAMPLER_BASE 24
#define QV_COMPUTE_SAMPLER_COUNT 3
#define QV_COMPUTE_FETCH_SAMPLER_BINDING 27
#define QV_COMPUTE_BINDING_COUNT 28

/* Specialisation constants of compute kernels: the threadgroup size chosen at dispatch. */
#define QV_LOCAL_SIZE_X_ID 0
#define QV_LOCAL_SIZE_Y_ID 1
#define QV_LOCAL_SIZE_Z_ID 2

#endif
