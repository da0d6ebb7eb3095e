/*
 * Turns a platform image into a texture once. make checks its arguments and calls load, which
 * sizes a texture from the image's point size. load resamples the stored pixels to that size when
 * they differ, swaps them from RGBA to BGRA rows with an optional vertical flip, and uploads them
 * in one call. make then takes the texture's size as the image's size.
 */
#include "QVMetalCanvas/KRImage.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Resample.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gpu = quorbel::gpu;
namespace graphics = quorbel::graphics;

std::shared_ptr<KRImage> KRImage::make(KRContext* context,
                                       const std::shared_ptr<const graphics::Image>& image,
                                       gpu::TextureUsage usage, bool useDefaultUsage,
                                       bool flippedVertically) {
    if (!context || !image) {
        return nullptr;
    }
    // The constructor is protected, so make_shared cannot reach it.
    auto result = std::shared_ptr<KRImage>(new KRImage(context, flippedVertically));
    result->texture = result->load(*image, usage, useDefaultUsage);
    if (!result->texture) {
        return nullptr;
    }
    result->size = {static_cast<float>(result->texture->width()),
                    static_cast<float>(result->texture->height())};
    result->premultipliedAlpha = true;
    return result;
}

KRImage::KRImage(KRContext* context, bool flippedVertically)
    : context(context), flippedVertically(flippedVertically) {}

std::shared_ptr<gpu::Texture> KRImage::load(const graphics::Image& image, gpu::TextureUsage usage,
                                            bool useDefaultUsage) {
    const auto points = image.size();
    const double widthPoints = points.width;
    const double heightPoints = points.height;
    // The checks are written as negations so that a NaN size fails too; fractional points
    // truncate, so 2.7 points give 2 pixels.
    if (!(widthPoints >= 1) || !(heightPoints >= 1) || widthPoints > 1e9 || heightPoints > 1e9) {
        return nullptr;
    }
    const size_t w = static_cast<size_t>(widthPoints);
    const size_t h = static_cast<size_t>(heightPoints);
    const size_t rowBytes = 4 * w;

    // Ask for the texture first: a size the device refuses fails before any pixel work.
    auto descriptor =
        gpu::TextureDescriptor::texture2DDescriptor(context->options->colorPixelFormat, w, h, false);
    descriptor.usage = useDefaultUsage ? gpu::TextureUsage::unknown : usage;
    auto result = context->device->makeTexture(descriptor);
    if (!result) {
        return nullptr;
    }

    // The image is drawn into exactly w x h pixels: stored pixels of another size are resampled.
    std::shared_ptr<const graphics::Image> scaled;
    const graphics::Image* source = &image;
    // Points and stored pixels can differ: an image of 100 x 50 points stored at 200 x 100 pixels
    // is scaled down to 100 x 50.
    if (static_cast<size_t>(image.width()) != w || static_cast<size_t>(image.height()) != h) {
        scaled = graphics::lanczosScaled(image, static_cast<int>(w), static_cast<int>(h));
        source = scaled.get();
    }

    // RGBA premultiplied rows, top row first, become BGRA; the flip uploads the bottom row first. Without
    // pixels to draw the texture is uploaded as transparent black.
    std::vector<uint8_t> upload(h * rowBytes, 0);
    if (source) {
        const auto pixels = source->pixels();
        for (size_t y = 0; y < h; ++y) {
            // Source rows step by the image's bytesPerRow, which may exceed 4 x width; upload rows
            // are packed rowBytes apart.
            const uint8_t* in = pixels.data() + y * source->bytesPerRow();
            // With h = 3, source row 0 goes to upload row 2.
            uint8_t* out = upload.data() + (flippedVertically ? h - 1 - y : y) * rowBytes;
            for (size_t x = 0; x < w; ++x) {
                // Red and blue trade places; green and alpha stay where they are.
                out[4 * x + 0] = in[4 * x + 2];
                out[4 * x + 1] = in[4 * x + 1];
                out[4 * x + 2] = in[4 * x + 0];
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
    }
    // One call writes the whole w x h region from the packed buffer.
    result->replace(gpu::Region::make2D(0, 0, w, h), 0, upload.data(), rowBytes);
    return result;
}
