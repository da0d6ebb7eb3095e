#pragma once

// Reading GPU textures back into images and movie frames. Textures are 2-D BGRA8 at mipmap level 0;
// images come out as RGBA rows of exactly width × 4 bytes, scale 1, orientation up. Regions are in texture
// pixels, truncated to integers, and must lie inside the texture. Stateless: any thread may call these.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace quorbel::gpu {
class Texture;
}
namespace quorbel::graphics {
class Image;
}
namespace quorbel::media {
class PixelBuffer;
}

// BGRA rows (width × 4 bytes each) as an image: red and blue swap places; with `flippedVertically` the last
// row comes first. Opaque: the alpha bytes are ignored and the colours pass unchanged. Nil for an empty size
// or too few bytes.
std::shared_ptr<const quorbel::graphics::Image> imageFromBgraRows(std::span<const std::uint8_t> bgra,
                                                                  int width, int height,
                                                                  bool flippedVertically, bool opaque);

// The region (the whole texture when absent) with its premultiplied alpha; nil when no image can be made.
std::shared_ptr<const quorbel::graphics::Image> makeCGImage(const quorbel::gpu::Texture& texture,
                                                            std::optional<quorbel::graphics::Rect> region,
                                                            bool flippedVertically);
std::shared_ptr<const quorbel::graphics::Image> makeUIImage(const quorbel::gpu::Texture& texture,
                                                            bool flippedVertically);

// The whole texture without alpha: the stored masks and displacement maps.
std::shared_ptr<const quorbel::graphics::Image> makeOpaqueCGImage(const quorbel::gpu::Texture& texture);
std::shared_ptr<const quorbel::graphics::Image> makeOpaqueUIImage(const quorbel::gpu::Texture& texture);

// Copies the region's BGRA pixels straight into the buffer at its own row pitch, without reordering.
void copyToPixelBuffer(const quorbel::gpu::Texture& texture, quorbel::media::PixelBuffer& pixelBuffer,
                       std::optional<quorbel::graphics::Rect> region = std::nullopt);
