/*
 * Translates each shader enum of Library to its function name in the compiled shader library and
 * back, and resolves function objects by name from the default library. Each shader kind has one
 * fixed table, and both directions scan it. fromRaw and rawValue are static lookups that never
 * touch the GPU library. function is the only member that calls defaultLibrary, and it fills
 * dictionary_ so each name is resolved at most once.
 */
#include "QVMetalCanvas/Library.h"

#include "platform/gpu/Library.h"

#include <array>
#include <utility>

namespace {

// Linear scan where the first entry whose text equals name wins. An unknown name, including an
// empty one, gives nullopt.
template <class Shader, size_t N>
std::optional<Shader> lookup(const std::array<std::pair<Shader, std::string_view>, N>& table,
                             std::string_view name) {
    for (const auto& [shader, text] : table) {
        if (text == name) {
            return shader;
        }
    }
    return std::nullopt;
}

// Reverse scan of the same table. An enum value with no entry gives an empty string_view.
template <class Shader, size_t N>
std::string_view textOf(const std::array<std::pair<Shader, std::string_view>, N>& table, Shader shader) {
    for (const auto& [candidate, text] : table) {
        if (candidate == shader) {
            return text;
        }
    }
    return {};
}

// Each table must list every enumerator once, with distinct names, so fromRaw(rawValue(x)) gives x
// back. The template count must equal the number of entries written.
const std::array<std::pair<Library::VertexShader, std::string_view>, 2> kVertexShaders{{
    {Library::VertexShader::minimal, "vertex_default"},
    {Library::VertexShader::minmalInstanced, "vertex_default_instanced"},
}};

const std::array<std::pair<Library::FragmentShader, std::string_view>, 3> kFragmentShaders{{
    {Library::FragmentShader::minimal, "fragment_default"},
    {Library::FragmentShader::texture, "fragment_texture"},
    {Library::FragmentShader::textureMask, "fragment_texture_mask"},
}};

const std::array<std::pair<Library::ComputeShader, std::string_view>, 8> kComputeShaders{{
    {Library::ComputeShader::saturation, "compute_saturation"},
    {Library::ComputeShader::contrast, "compute_contrast"},
    {Library::ComputeShader::hue, "compute_hue"},
    {Library::ComputeShader::brightness, "compute_brightness"},
    {Library::ComputeShader::merge, "compute_merge"},
    {Library::ComputeShader::merge2, "compute_merge2"},
    {Library::ComputeShader::fill, "compute_fill"},
    {Library::ComputeShader::colorAdjustments, "compute_color_adjustments"},
}};

} // namespace

// Only these three specializations are defined; the primary template has no body, so fromRaw with
// any other type fails to link.
template <>
std::optional<Library::VertexShader> Library::fromRaw<Library::VertexShader>(std::string_view name) {
    return lookup(kVertexShaders, name);
}

template <>
std::optional<Library::FragmentShader> Library::fromRaw<Library::FragmentShader>(std::string_view name) {
    return lookup(kFragmentShaders, name);
}

template <>
std::optional<Library::ComputeShader> Library::fromRaw<Library::ComputeShader>(std::string_view name) {
    return lookup(kComputeShaders, name);
}

// Example: rawValue(FragmentShader::texture) is "fragment_texture", and
// fromRaw<FragmentShader>("fragment_texture") returns texture.
std::string_view Library::rawValue(VertexShader shader) {
    return textOf(kVertexShaders, shader);
}
std::string_view Library::rawValue(FragmentShader shader) {
    return textOf(kFragmentShaders, shader);
}
std::string_view Library::rawValue(ComputeShader shader) {
    return textOf(kComputeShaders, shader);
}

Library::Library(std::shared_ptr<quorbel::gpu::Library> defaultLibrary)
    : defaultLibrary(std::move(defaultLibrary)) {}

// A cached name returns the stored pointer without calling the library. A new name is resolved
// once and stored, so later calls share the same function object.
std::shared_ptr<quorbel::gpu::Function> Library::function(const std::string& name) {
    if (auto it = dictionary_.find(name); it != dictionary_.end()) {
        return it->second;
    }
    // makeFunction ends the process, naming the function, when the library lacks it.
    auto resolved = defaultLibrary->makeFunction(name);
    dictionary_.emplace(name, resolved);
    return resolved;
}
