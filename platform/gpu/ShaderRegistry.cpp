/*
 * Keeps every registered SPIR-V blob in one process-wide list behind a mutex and answers lookups
 * by function name from it.
 */
#include "platform/gpu/ShaderRegistry.h"

#include <algorithm>
#include <mutex>

namespace quorbel::gpu {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<ShaderBlob> blobs;
};

// A function-local static is built on first use, so registration from other static initialisers
// never finds it unconstructed.
Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void registerShaderBlobs(const ShaderBlob* blobs, size_t count) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (size_t i = 0; i < count; ++i) {
        // Blobs with no words are dropped.
        if (blobs[i].wordCount > 0)
            r.blobs.push_back(blobs[i]);
    }
}

std::vector<ShaderBlob> registeredShaderBlobs(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<ShaderBlob> result;
    for (const auto& blob : r.blobs) {
        if (name == blob.name)
            result.push_back(blob);
    }
    return result;
}

std::vector<std::string> registeredShaderNames() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& blob : r.blobs) {
        // Keeps each name once, in first-registration order.
        if (std::find(names.begin(), names.end(), blob.name) == names.end())
            names.push_back(blob.name);
    }
    return names;
}

} // namespace quorbel::gpu
