#pragma once

// Synthetic pictures for the benchmarks.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorbel::bench {

// Photo-like content: smooth gradients with a little noise, so PNG sizes and encoding times are realistic.
// The same seed gives the same picture.
inline std::shared_ptr<const graphics::Image> photoLikeImage(int width, int height, int seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            int noise = static_cast<int>(state >> 29);
            auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>((x * 255 / width + seed * 17 + noise) & 0xff);
            p[1] = static_cast<std::uint8_t>((y * 255 / height + seed * 29 + noise) & 0xff);
            p[2] = static_cast<std::uint8_t>(((x + y) / 16 + seed) & 0xff);
            p[3] = 255;
        }
    }
    return graphics::Image::adopt(width, height, std::move(pixels));
}

} // namespace quorbel::bench
