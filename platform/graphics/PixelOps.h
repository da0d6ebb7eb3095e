#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorbel::graphics {

// A view of 4-byte pixels in memory, rows `rowBytes` apart (vImage_Buffer's role). It owns nothing.
struct PixelBuffer {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
};

struct ConstPixelBuffer {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;

    ConstPixelBuffer() = default;
    ConstPixelBuffer(const std::uint8_t* d, int w, int h, std::size_t rb)
        : data(d), width(w), height(h), rowBytes(rb) {}
    ConstPixelBuffer(const PixelBuffer& b)
        : data(b.data), width(b.width), height(b.height), rowBytes(b.rowBytes) {}
};

enum class PixelOpResult {
    ok,
    invalidBuffer, // null data, non-positive size, or rowBytes < 4·width
    sizeMismatch,  // source and destination differ in width or height
    invalidMap,    // a channel index above 3
};

// destination channel i := source channel map[i], for every pixel in the region width x height.
// { 2, 1, 0, 3 } swaps bytes 0 and 2 (BGRA <-> RGBA). Source and destination may be the same buffer.
PixelOpResult permuteChannels(ConstPixelBuffer source, PixelBuffer destination,
                              std::array<std::uint8_t, 4> map);

inline constexpr std::array<std::uint8_t, 4> swapRedBlue{2, 1, 0, 3};

// Row i of the destination := row height-1-i of the source, over the region only (bytes beyond
// 4·width in each row are left alone). Source and destination may be the same buffer.
PixelOpResult verticalReflect(ConstPixelBuffer source, PixelBuffer destination);

} // namespace quorbel::graphics
