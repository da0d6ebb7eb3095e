/*
 * Reads a GPU texture's BGRA bytes back into RGBA images or into a pixel buffer. Each image reader
 * turns an optional rectangle into whole-pixel bounds and copies four bytes per pixel.
 * imageFromBgraRows then swaps red and blue, optionally flips the rows and can force full alpha.
 * Any failed step yields nil instead of a partial image.
 */
#include "Editor/Canvas/TextureReadback.h"

#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelOps.h"
#include "platform/media/PixelBuffer.h"

#include <vector>

namespace gpu = quorbel::gpu;
namespace graphics = quorbel::graphics;

namespace {

struct PixelRegion {
    size_t x = 0;
    size_t y = 0;
    size_t width = 0;
    size_t height = 0;
};

PixelRegion pixelRegion(const gpu::Texture& texture, std::optional<graphics::Rect> region) {
    // No rectangle means the whole texture.
    if (!region) {
        return {0, 0, texture.width(), texture.height()};
    }
    // Coordinates are truncated and negatives become 0: an origin of (10.7, -3) gives (10, 0).
    const auto whole = [](double v) { return v > 0 ? static_cast<size_t>(v) : size_t{0}; };
    return {whole(region->origin.x), whole(region->origin.y), whole(region->size.width),
            whole(region->size.height)};
}

std::vector<std::uint8_t> readRegion(const gpu::Texture& texture, const PixelRegion& r) {
    // Tightly packed rows of four bytes per pixel; an empty region reads nothing and gives an
    // empty buffer, which imageFromBgraRows then rejects.
    std::vector<std::uint8_t> bytes(r.width * 4 * r.height);
    if (!bytes.empty()) {
        texture.getBytes(bytes.data(), r.width * 4, gpu::Region::make2D(r.x, r.y, r.width, r.height), 0);
    }
    return bytes;
}

} // namespace

std::shared_ptr<const graphics::Image> imageFromBgraRows(std::span<const std::uint8_t> bgra, int width,
                                                         int height, bool flippedVertically, bool opaque) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Too few bytes are refused: 3 × 2 pixels give rowBytes 12 and need at least 24 bytes; extra
    // bytes are ignored.
    if (bgra.size() < rowBytes * static_cast<size_t>(height)) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(rowBytes * static_cast<size_t>(height));
    const graphics::ConstPixelBuffer source(bgra.data(), width, height, rowBytes);
    graphics::PixelBuffer destination{rgba.data(), width, height, rowBytes};
    // Red and blue change places while copying into a new buffer, so the input stays untouched.
    if (graphics::permuteChannels(source, destination, graphics::swapRedBlue) !=
        graphics::PixelOpResult::ok) {
        return nullptr;
    }
    // The flip is done in place on the converted pixels.
    if (flippedVertically &&
        graphics::verticalReflect(destination, destination) != graphics::PixelOpResult::ok) {
        return nullptr;
    }
    if (opaque) {
        // Opaque output overwrites every alpha byte (offsets 3, 7, 11 and onwards) with 255.
        for (size_t i = 3; i < rgba.size(); i += 4) {
            rgba[i] = 255;
        }
    }
    return graphics::Image::adopt(width, height, std::move(rgba));
}

std::shared_ptr<const graphics::Image>
makeCGImage(const gpu::Texture& texture, std::optional<graphics::Rect> region, bool flippedVertically) {
    // Reads the region as given and keeps the texture's alpha.
    const auto r = pixelRegion(texture, region);
    const auto bytes = readRegion(texture, r);
    return imageFromBgraRows(bytes, static_cast<int>(r.width), static_cast<int>(r.height), flippedVertically,
                             false);
}

std::shared_ptr<const graphics::Image> makeUIImage(const gpu::Texture& texture, bool flippedVertically) {
    return makeCGImage(texture, std::nullopt, flippedVertically);
}

std::shared_ptr<const graphics::Image> makeOpaqueCGImage(const gpu::Texture& texture) {
    // Always the whole texture, unflipped, with alpha forced to 255.
    const auto r = pixelRegion(texture, std::nullopt);
    const auto bytes = readRegion(texture, r);
    return imageFromBgraRows(bytes, static_cast<int>(r.width), static_cast<int>(r.height), false, true);
}

std::shared_ptr<const graphics::Image> makeOpaqueUIImage(const gpu::Texture& texture) {
    return makeOpaqueCGImage(texture);
}

void copyToPixelBuffer(const gpu::Texture& texture, quorbel::media::PixelBuffer& pixelBuffer,
                       std::optional<graphics::Rect> region) {
    // The buffer is locked only around the copy and is unlocked whether or not any bytes were
    // copied.
    pixelBuffer.lockBaseAddress();
    const auto r = pixelRegion(texture, region);
    if (auto* base = pixelBuffer.baseAddress(); base && r.width > 0 && r.height > 0) {
        // Rows are written at the buffer's own row stride, not at a packed width.
        texture.getBytes(base, pixelBuffer.bytesPerRow(), gpu::Region::make2D(r.x, r.y, r.width, r.height),
                         0);
    }
    pixelBuffer.unlockBaseAddress();
}
