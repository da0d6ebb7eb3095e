/*
 * Both operations validate the source and destination views with the same helper and require equal
 * sizes before touching any pixel. permuteChannels then rewrites each pixel's four bytes through a
 * channel map. verticalReflect copies whole rows in reverse order, swapping rows pairwise when it
 * works in place.
 */
#include "platform/graphics/PixelOps.h"

#include <cstring>
#include <vector>

namespace quorbel::graphics {

namespace {
// A buffer is usable only if it has data, a region of at least one pixel, and a stride that holds
// 4·width bytes, so every row access in this file stays inside its row.
bool valid(const std::uint8_t* data, int width, int height, std::size_t rowBytes) {
    return data != nullptr && width > 0 && height > 0 && rowBytes >= 4 * static_cast<std::size_t>(width);
}
} // namespace

PixelOpResult permuteChannels(ConstPixelBuffer source, PixelBuffer destination,
                              std::array<std::uint8_t, 4> map) {
    if (!valid(source.data, source.width, source.height, source.rowBytes) ||
        !valid(destination.data, destination.width, destination.height, destination.rowBytes))
        return PixelOpResult::invalidBuffer;
    if (source.width != destination.width || source.height != destination.height)
        return PixelOpResult::sizeMismatch;
    // The map is checked before any pixel is written, so a bad map leaves the destination
    // unchanged.
    for (std::uint8_t m : map) {
        if (m > 3)
            return PixelOpResult::invalidMap;
    }
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* src = source.data + source.rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* dst = destination.data + destination.rowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < source.width; ++x) {
            // Read the whole pixel first so an in-place permutation sees the original bytes.
            const std::uint8_t px[4] = {src[0], src[1], src[2], src[3]};
            // With map {2,1,0,3}, the source bytes {10,20,30,40} become {30,20,10,40}.
            dst[0] = px[map[0]];
            dst[1] = px[map[1]];
            dst[2] = px[map[2]];
            dst[3] = px[map[3]];
            src += 4;
            dst += 4;
        }
    }
    return PixelOpResult::ok;
}

PixelOpResult verticalReflect(ConstPixelBuffer source, PixelBuffer destination) {
    if (!valid(source.data, source.width, source.height, source.rowBytes) ||
        !valid(destination.data, destination.width, destination.height, destination.rowBytes))
        return PixelOpResult::invalidBuffer;
    if (source.width != destination.width || source.height != destination.height)
        return PixelOpResult::sizeMismatch;
    const std::size_t rowLength = 4 * static_cast<std::size_t>(source.width);
    const int h = source.height;
    auto srcRow = [&](int y) { return source.data + source.rowBytes * static_cast<std::size_t>(y); };
    auto dstRow = [&](int y) {
        return destination.data + destination.rowBytes * static_cast<std::size_t>(y);
    };
    // In place with the same stride, copying row by row would overwrite the lower rows before they
    // are read. Instead, rows y and h-1-y are swapped through a one-row buffer. With h=5, this
    // swaps rows 0/4 and 1/3 and leaves row 2 as it is.
    if (source.data == destination.data && source.rowBytes == destination.rowBytes) {
        std::vector<std::uint8_t> temp(rowLength);
        for (int y = 0; y < h / 2; ++y) {
            std::memcpy(temp.data(), dstRow(y), rowLength);
            std::memcpy(dstRow(y), dstRow(h - 1 - y), rowLength);
            std::memcpy(dstRow(h - 1 - y), temp.data(), rowLength);
        }
        return PixelOpResult::ok;
    }
    // Each copy covers only 4·width bytes, so padding past the region in each destination row is
    // left alone.
    for (int y = 0; y < h; ++y)
        std::memmove(dstRow(y), srcRow(h - 1 - y), rowLength);
    return PixelOpResult::ok;
}

} // namespace quorbel::graphics
