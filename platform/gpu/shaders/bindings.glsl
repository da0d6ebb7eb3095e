// Descriptor bindings of the GPU layer for GLSL sources. Include after #version and
// #extension GL_GOOGLE_include_directive : require, e.g.
//   layout(QV_VERTEX_BUFFER(0), std430) readonly buffer Vertices { Vertex v[]; } vertices;
//   layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
//   layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;
//   layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D source;      // reads
//   layout(QV_COMPUTE_IMAGE(1)) uniform writeonly image2D target; // writes, no format qualifier
//   QV_KERNEL_LOCAL_SIZE;                                         // in every kernel
// Render pipelines have Metal's clip space: y = +1 is the top row of the target.
#ifndef QV_BINDINGS_GLSL
#define QV_BINDINGS_GLSL

#include "platform/gpu/BindingTable.h"

#define QV_VERTEX_BUFFER(i) set = 0, binding = (QV_VERTEX_BUFFER_BASE + (i))
#define QV_FRAGMENT_BUFFER(i) set = 0, binding = (QV_FRAGMENT_BUFFER_BASE + (i))
#define QV_FRAGMENT_TEXTURE(i) set = 0, binding = (QV_FRAGMENT_TEXTURE_BASE + (i))
#define QV_FRAGMENT_SAMPLER(i) set = 0, binding = (QV_FRAGMENT_SAMPLER_BASE + (i))

#define QV_COMPUTE_TEXTURE(i) set = 0, binding = (QV_COMPUTE_TEXTURE_BASE + (i))
#define QV_COMPUTE_IMAGE(i) set = 0, binding = (QV_COMPUTE_IMAGE_BASE + (i))
#define QV_COMPUTE_BUFFER(i) set = 0, binding = (QV_COMPUTE_BUFFER_BASE + (i))
#define QV_COMPUTE_SAMPLER(i) set = 0, binding = (QV_COMPUTE_SAMPLER_BASE + (i))

#define QV_KERNEL_LOCAL_SIZE \
  layout(local_size_x_id = QV_LOCAL_SIZE_X_ID, local_size_y_id = QV_LOCAL_SIZE_Y_ID, \
         local_size_z_id = QV_LOCAL_SIZE_Z_ID) in

#if defined(QV_STAGE_COMPUTE)
layout(set = 0, binding = QV_COMPUTE_FETCH_SAMPLER_BINDING) uniform sampler qvFetchSampler;
// The grid of dispatchThreads (for dispatchThreadgroups: groups x threads per group).
layout(push_constant) uniform QVDispatch { uvec4 threadsPerGrid; } qvDispatch;
#define QV_THREADS_PER_GRID (qvDispatch.threadsPerGrid.xyz)
#else
layout(set = 0, binding = QV_RENDER_FETCH_SAMPLER_BINDING) uniform sampler qvFetchSampler;
#endif

// texelFetch on a texture2D without declaring a sampler.
#define QV_FETCH(tex, coord) texelFetch(sampler2D(tex, qvFetchSampler), ivec2(coord), 0)

#endif
