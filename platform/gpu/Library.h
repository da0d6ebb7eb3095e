#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class DeviceContext;

// One shader function: a GLSL file of the shader library, compiled to SPIR-V at build time.
class Function {
public:
    struct Impl;
    Function(std::unique_ptr<Impl> impl);
    ~Function();
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    const std::string& name() const;
    FunctionType functionType() const;
    // True when the source fetches the destination colour (QV_DESTINATION_COLOR in destination.glsl);
    // such a fragment function is used with RenderPipelineDescriptor::readsDestination.
    bool readsDestination() const;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The functions registered by every shader library linked into the program (quorbel_shader_library in
// CMake), found by name.
class Library {
public:
    explicit Library(std::shared_ptr<DeviceContext> context);
    ~Library();

    // The function of that name. A name the library lacks is a programming error: a line naming it is
    // written to standard error and the process aborts.
    std::shared_ptr<Function> makeFunction(const std::string& name) const;
    // Same lookup without the abort, for probing.
    std::shared_ptr<Function> findFunction(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    std::shared_ptr<DeviceContext> context_;
};

} // namespace quorbel::gpu
