/*
 * Exposes BindingTable.h's numbering to C++ as constants and functions, so encoders and shaders
 * share one source of binding numbers. Each function adds a per-stage index to its range's base:
 * fragmentTexture(3) = 12 + 3 = 15.
 */
#pragma once

#include <cstdint>

#include "platform/gpu/BindingTable.h"

namespace quorbel::gpu::bindings {

// C++ view of BindingTable.h. Indices passed to the encoders' set* calls are per stage; these functions
// turn them into descriptor binding numbers.
constexpr uint32_t vertexBufferCount = QV_VERTEX_BUFFER_COUNT;
constexpr uint32_t fragmentBufferCount = QV_FRAGMENT_BUFFER_COUNT;
constexpr uint32_t fragmentTextureCount = QV_FRAGMENT_TEXTURE_COUNT;
constexpr uint32_t fragmentSamplerCount = QV_FRAGMENT_SAMPLER_COUNT;
constexpr uint32_t computeTextureCount = QV_COMPUTE_TEXTURE_COUNT;
constexpr uint32_t computeBufferCount = QV_COMPUTE_BUFFER_COUNT;
constexpr uint32_t computeSamplerCount = QV_COMPUTE_SAMPLER_COUNT;

// There is no range check, so callers keep index below the matching count: vertexBuffer(6) already
// equals fragmentBuffer(0).
constexpr uint32_t vertexBuffer(uint32_t index) {
    return QV_VERTEX_BUFFER_BASE + index;
}
constexpr uint32_t fragmentBuffer(uint32_t index) {
    return QV_FRAGMENT_BUFFER_BASE + index;
}
constexpr uint32_t fragmentTexture(uint32_t index) {
    return QV_FRAGMENT_TEXTURE_BASE + index;
}
constexpr uint32_t fragmentSampler(uint32_t index) {
    return QV_FRAGMENT_SAMPLER_BASE + index;
}
constexpr uint32_t destinationInput = QV_DESTINATION_INPUT_BINDING;
constexpr uint32_t destinationTexture = QV_DESTINATION_TEXTURE_BINDING;
constexpr uint32_t renderFetchSampler = QV_RENDER_FETCH_SAMPLER_BINDING;
constexpr uint32_t renderBindingCount = QV_RENDER_BINDING_COUNT;

constexpr uint32_t computeTexture(uint32_t index) {
    return QV_COMPUTE_TEXTURE_BASE + index;
}
// Shares its index and count with computeTexture: texture 2 is bound at 2 as a sampled image and
// at 10 as a storage image.
constexpr uint32_t computeImage(uint32_t index) {
    return QV_COMPUTE_IMAGE_BASE + index;
}
constexpr uint32_t computeBuffer(uint32_t index) {
    return QV_COMPUTE_BUFFER_BASE + index;
}
constexpr uint32_t computeSampler(uint32_t index) {
    return QV_COMPUTE_SAMPLER_BASE + index;
}
constexpr uint32_t computeFetchSampler = QV_COMPUTE_FETCH_SAMPLER_BINDING;
constexpr uint32_t computeBindingCount = QV_COMPUTE_BINDING_COUNT;

} // namespace quorbel::gpu::bindings
