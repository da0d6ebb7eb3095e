#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

// SPIR-V of one shader function, embedded by the build (cmake/QuorbelShaders.cmake). A fragment function
// that reads the destination colour has extra variants, one per destination path.
struct ShaderBlob {
    const char* name;
    const char* variant; // "" or one of the ShaderVariant names below
    FunctionType stage;
    const uint32_t* words;
    size_t wordCount;
};

namespace ShaderVariant {
inline constexpr const char* base = "";
inline constexpr const char* destinationInput = "destination_input";
inline constexpr const char* destinationInputMS = "destination_input_ms";
inline constexpr const char* destinationTexture = "destination_texture";
inline constexpr const char* destinationTextureMS = "destination_texture_ms";
} // namespace ShaderVariant

// Called from static initialisers of the generated sources; safe before main().
void registerShaderBlobs(const ShaderBlob* blobs, size_t count);
// Every blob of that function name (all variants), in registration order.
std::vector<ShaderBlob> registeredShaderBlobs(const std::string& name);
std::vector<std::string> registeredShaderNames();

} // namespace quorbel::gpu
