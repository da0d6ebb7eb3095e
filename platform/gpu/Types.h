/*
 * Declares the backend-neutral vocabulary of the GPU layer. It covers pixel formats, with a
 * raw-value check and byte sizes, and bit-flag texture usage with its operators. It also holds the
 * plain enums and value structs that describe textures, attachments, pipelines, samplers and copy
 * regions. Every enum has an explicit underlying type and raw values, so values can be stored or
 * compared as integers. The structs are aggregates whose defaults describe an empty or identity
 * value.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorbel::gpu {

// Raw values follow the platform API the rendering code was written against, so stored or compared raw
// values keep their meaning.
enum class PixelFormat : uint32_t {
    invalid = 0,
    r8Unorm = 10,
    rg8Unorm = 30,
    r32Uint = 53,
    r32Float = 55,
    rgba8Unorm = 70,
    rgba8Unorm_srgb = 71,
    bgra8Unorm = 80,
    bgra8Unorm_srgb = 81,
    rgba16Float = 115,
    rgba32Float = 125,
};
std::optional<PixelFormat> pixelFormatFromRaw(uint32_t raw);
// Bytes of one pixel, 0 for invalid.
uint32_t bytesPerPixel(PixelFormat format);

// Flags combine with the operators below. unknown is the empty set, so contains(x, unknown) is
// always false, even though the value stands for any use.
enum class TextureUsage : uint32_t {
    unknown = 0, // any use
    shaderRead = 1,
    shaderWrite = 2,
    renderTarget = 4,
    pixelFormatView = 16,
};
constexpr TextureUsage operator|(TextureUsage a, TextureUsage b) {
    return TextureUsage(uint32_t(a) | uint32_t(b));
}
constexpr TextureUsage operator&(TextureUsage a, TextureUsage b) {
    return TextureUsage(uint32_t(a) & uint32_t(b));
}
// True when any bit of flag is in set. For example, contains(shaderRead | renderTarget,
// renderTarget | shaderWrite) is true (5 & 6 = 4), even though shaderWrite is missing.
constexpr bool contains(TextureUsage set, TextureUsage flag) {
    return (uint32_t(set) & uint32_t(flag)) != 0;
}

enum class StorageMode : uint32_t { shared = 0, managed = 1, private_ = 2, memoryless = 3 };

// Resource options as raw bits; 0 is shared storage with the default CPU cache mode.
using ResourceOptions = uint32_t;

enum class TextureType : uint32_t { type1D = 0, type2D = 2, type2DMultisample = 4, type3D = 7 };

enum class LoadAction : uint32_t { dontCare = 0, load = 1, clear = 2 };
enum class StoreAction : uint32_t {
    dontCare = 0,
    store = 1,
    multisampleResolve = 2,
    // storeAndMultisampleResolve equals store | multisampleResolve (1 | 2).
    storeAndMultisampleResolve = 3,
};

enum class PrimitiveType : uint32_t { point = 0, line = 1, lineStrip = 2, triangle = 3, triangleStrip = 4 };
enum class IndexType : uint32_t { uint16 = 0, uint32 = 1 };

enum class BlendFactor : uint32_t {
    zero = 0,
    one = 1,
    sourceColor = 2,
    oneMinusSourceColor = 3,
    sourceAlpha = 4,
    oneMinusSourceAlpha = 5,
    destinationColor = 6,
    oneMinusDestinationColor = 7,
    destinationAlpha = 8,
    oneMinusDestinationAlpha = 9,
    sourceAlphaSaturated = 10,
    blendColor = 11,
    oneMinusBlendColor = 12,
    blendAlpha = 13,
    oneMinusBlendAlpha = 14,
};
enum class BlendOperation : uint32_t { add = 0, subtract = 1, reverseSubtract = 2, min = 3, max = 4 };

// Channel bits combine; all is red | green | blue | alpha (8 + 4 + 2 + 1).
enum class ColorWriteMask : uint32_t { none = 0, alpha = 1, blue = 2, green = 4, red = 8, all = 15 };

enum class SamplerMinMagFilter : uint32_t { nearest = 0, linear = 1 };
enum class SamplerMipFilter : uint32_t { notMipmapped = 0, nearest = 1, linear = 2 };
enum class SamplerAddressMode : uint32_t {
    clampToEdge = 0,
    mirrorClampToEdge = 1,
    repeat = 2,
    mirrorRepeat = 3,
    clampToZero = 4,
    clampToBorderColor = 5,
};
enum class SamplerBorderColor : uint32_t { transparentBlack = 0, opaqueBlack = 1, opaqueWhite = 2 };

enum class GPUFamily : uint32_t {
    apple1 = 1001,
    apple2 = 1002,
    apple3 = 1003,
    apple4 = 1004,
    apple5 = 1005,
    apple6 = 1006,
    apple7 = 1007,
    mac2 = 2002,
    common1 = 3001,
    common2 = 3002,
    common3 = 3003,
};

enum class FunctionType : uint32_t { vertex = 1, fragment = 2, kernel = 3 };

enum class CommandBufferStatus : uint32_t {
    notEnqueued = 0,
    enqueued = 1,
    committed = 2,
    scheduled = 3,
    completed = 4,
    error = 5,
};

// depth defaults to 1, so a 2-D size still spans one slice. width and height start at 0, an empty
// size.
struct Size {
    size_t width = 0;
    size_t height = 0;
    size_t depth = 1;
};

struct Origin {
    size_t x = 0;
    size_t y = 0;
    size_t z = 0;
};

struct Region {
    Origin origin;
    Size size;
    // Fills z with 0 and depth with 1, the 2-D form that the texture copies expect.
    static constexpr Region make2D(size_t x, size_t y, size_t width, size_t height) {
        return Region{Origin{x, y, 0}, Size{width, height, 1}};
    }
};

struct Range {
    size_t location = 0;
    size_t length = 0;
};

struct ClearColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    // The default is opaque black: alpha starts at 1 while the colour channels start at 0.
    double alpha = 1;
};

// Pixels of the attachment, origin top-left, y down.
struct Viewport {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
    // The depth range defaults to the full 0 to 1.
    double znear = 0;
    double zfar = 1;
};

struct ScissorRect {
    size_t x = 0;
    size_t y = 0;
    size_t width = 0;
    size_t height = 0;
};

} // namespace quorbel::gpu
