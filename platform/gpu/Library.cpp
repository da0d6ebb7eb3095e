/*
 * Builds Function objects on demand from the shader blobs registered under a name. Each
 * findFunction call assembles a new Function whose variants map variant names to SPIR-V words,
 * with its stage taken from the first blob. makeFunction is the same lookup but aborts when the
 * name is missing.
 */
#include "platform/gpu/Library.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gpu/ShaderRegistry.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

Function::Function(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Function::~Function() = default;
const std::string& Function::name() const {
    return impl_->name;
}
FunctionType Function::functionType() const {
    return impl_->type;
}
bool Function::readsDestination() const {
    // Any second variant counts as reading the destination; a single variant, whatever its name,
    // does not.
    return impl_->variants.size() > 1;
}

Library::Library(std::shared_ptr<DeviceContext> context) : context_(std::move(context)) {}
Library::~Library() = default;

std::shared_ptr<Function> Library::findFunction(const std::string& name) const {
    const auto blobs = registeredShaderBlobs(name);
    if (blobs.empty())
        return nullptr;
    auto impl = std::make_unique<Function::Impl>();
    impl->name = name;
    // The stage comes from the first blob only; later blobs are not checked against it.
    impl->type = blobs.front().stage;
    for (const auto& blob : blobs) {
        // The first library to register a name wins.
        if (impl->variants.count(blob.variant))
            continue;
        impl->variants[blob.variant].assign(blob.words, blob.words + blob.wordCount);
    }
    return std::make_shared<Function>(std::move(impl));
}

// A failed lookup aborts instead of returning nil, and the message is flushed first so it is not
// lost.
std::shared_ptr<Function> Library::makeFunction(const std::string& name) const {
    auto function = findFunction(name);
    if (!function) {
        std::fprintf(stderr, "Fatal: shader function \"%s\" is not in the shader library\n", name.c_str());
        std::fflush(stderr);
        std::abort();
    }
    return function;
}

std::vector<std::string> Library::functionNames() const {
    return registeredShaderNames();
}

} // namespace quorbel::gpu
