// Shared parts of the engine's compute kernels: texture 0 is the input and every kernel skips threads
// whose position lies outside it.
#ifndef QV_ENGINE_KERNEL
#define QV_ENGINE_KERNEL

QV_KERNEL_LOCAL_SIZE;

ivec2 qvThreadPosition() { return ivec2(gl_GlobalInvocationID.xy); }

bool qvOutside(ivec2 position, ivec2 size) { return any(greaterThanEqual(position, size)); }

#endif
