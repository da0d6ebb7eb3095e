/*
 * Checks raw pixel-format values and gives the byte size of each format.
 */
#include "platform/gpu/Types.h"

namespace quorbel::gpu {

// Accepts exactly the raw values that name an enumerator, invalid (0) included. Any other value,
// such as 11, gives nullopt rather than an out-of-range enum.
std::optional<PixelFormat> pixelFormatFromRaw(uint32_t raw) {
    switch (PixelFormat(raw)) {
    case PixelFormat::invalid:
    case PixelFormat::r8Unorm:
    case PixelFormat::rg8Unorm:
    case PixelFormat::r32Uint:
    case PixelFormat::r32Float:
    case PixelFormat::rgba8Unorm:
    case PixelFormat::rgba8Unorm_srgb:
    case PixelFormat::bgra8Unorm:
    case PixelFormat::bgra8Unorm_srgb:
    case PixelFormat::rgba16Float:
    case PixelFormat::rgba32Float:
        return PixelFormat(raw);
    }
    return std::nullopt;
}

uint32_t bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::invalid:
        return 0;
    case PixelFormat::r8Unorm:
        return 1;
    case PixelFormat::rg8Unorm:
        return 2;
    case PixelFormat::r32Uint:
    case PixelFormat::r32Float:
    case PixelFormat::rgba8Unorm:
    case PixelFormat::rgba8Unorm_srgb:
    case PixelFormat::bgra8Unorm:
    case PixelFormat::bgra8Unorm_srgb:
        return 4;
    case PixelFormat::rgba16Float:
        return 8;
    case PixelFormat::rgba32Float:
        return 16;
    }
    // Reached only for values outside the enumerators, which also count as 0 bytes.
    return 0;
}

} // namespace quorbel::gpu
