/*
 * Declares the shader name catalogue and the function cache. The primary fromRaw template is
 * declared without a definition, so the three explicit specializations declared after the class
 * are its only usable forms. They must be visible wherever fromRaw is called.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorbel::gpu {
class Function;
class Library;
} // namespace quorbel::gpu

// Resolves shader functions of the compiled shader library by name and keeps them. A name the library
// lacks is a programming error and ends the process.
class Library {
public:
    enum class VertexShader { minimal, minmalInstanced };
    enum class FragmentShader { minimal, texture, textureMask };
    enum class ComputeShader { saturation, contrast, hue, brightness, merge, merge2, fill, colorAdjustments };

    // Usable with VertexShader, FragmentShader or ComputeShader only.
    template <class Shader> static std::optional<Shader> fromRaw(std::string_view name);
    static std::string_view rawValue(VertexShader shader);
    static std::string_view rawValue(FragmentShader shader);
    static std::string_view rawValue(ComputeShader shader);

    explicit Library(std::shared_ptr<quorbel::gpu::Library> defaultLibrary);

    // Takes a std::string key, so a string_view from rawValue must be converted first.
    std::shared_ptr<quorbel::gpu::Function> function(const std::string& name);

    // The pointer cannot be reseated after construction, but the library it points to is shared
    // with other holders.
    const std::shared_ptr<quorbel::gpu::Library> defaultLibrary;
    // Read-only view of the cache. It gains one entry per distinct name passed to function, and
    // the shown code never removes entries.
    const std::unordered_map<std::string, std::shared_ptr<quorbel::gpu::Function>>& dictionary() const {
        return dictionary_;
    }

private:
    // Keyed by the exact name string, so names differing only in case are separate entries.
    std::unordered_map<std::string, std::shared_ptr<quorbel::gpu::Function>> dictionary_;
};

template <>
std::optional<Library::VertexShader> Library::fromRaw<Library::VertexShader>(std::string_view name);
template <>
std::optional<Library::FragmentShader> Library::fromRaw<Library::FragmentShader>(std::string_view name);
template <>
std::optional<Library::ComputeShader> Library::fromRaw<Library::ComputeShader>(std::string_view name);
