/*
 * Implements the host side of textures: a descriptor helper, accessors that read the stored
 * descriptor, and row-by-row copies between client memory and one mip level of the backing image.
 * Both copies go through a host-visible staging buffer built by makeStaging, sized to exactly the
 * region height times the packed row bytes. makeStaging also rejects copies that cannot be done.
 * replace() fills the staging buffer at once and defers the GPU copy into the context's setup
 * command buffer. getBytes() submits its own command buffer and blocks until it completes before
 * reading the staging memory.
 */
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {
namespace {

// A region is accepted only when it is non-empty and lies inside its level. Each level halves the
// base size, floored at 1: for a 100x60 image, level 3 is 12x7 and level 6 is 1x1.
bool regionFits(const ImageResource& image, const Region& region, size_t level) {
    if (level >= image.levels)
        return false;
    const size_t width = std::max<size_t>(image.width >> level, 1);
    const size_t height = std::max<size_t>(image.height >> level, 1);
    return region.size.width > 0 && region.size.height > 0 && region.origin.x + region.size.width <= width &&
           region.origin.y + region.size.height <= height;
}

// Describes a copy of the single colour layer of the given level. Buffer offset, row length and
// image height stay zero, so rows in the buffer are packed tightly at the region's width.
VkBufferImageCopy copyInfo(const Region& region, size_t level) {
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(level), 0, 1};
    copy.imageOffset = {int32_t(region.origin.x), int32_t(region.origin.y), 0};
    copy.imageExtent = {uint32_t(region.size.width), uint32_t(region.size.height), 1};
    return copy;
}

// Host memory for copying a region of a level row by row; no buffer when the copy cannot be done (no
// bytes, a multisampled image, a region outside the level, rows shorter than the region).
struct Staging {
    std::shared_ptr<BufferResource> buffer;
    size_t rowBytes = 0;
};

Staging makeStaging(const Texture& texture, const void* bytes, size_t bytesPerRow, const Region& region,
                    size_t level) {
    const auto& image = *texture.impl().image;
    // Packed row size: a 10-pixel-wide region of a 4-byte format gives 40 bytes. The client's
    // bytesPerRow may be larger, to allow padding, but never smaller.
    const size_t rowBytes = region.size.width * bytesPerPixel(texture.pixelFormat());
    if (!bytes || image.samples != VK_SAMPLE_COUNT_1_BIT || !regionFits(image, region, level) ||
        bytesPerRow < rowBytes)
        return {};
    // Sized to exactly the packed rows, 40 bytes times the region height in the example above.
    // Usage 0 leaves only the transfer bits that createBuffer always adds.
    return {image.context->createBuffer(rowBytes * region.size.height, 0), rowBytes};
}

} // namespace

TextureDescriptor TextureDescriptor::texture2DDescriptor(PixelFormat format, size_t width, size_t height,
                                                         bool mipmapped) {
    TextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    if (mipmapped) {
        const size_t largest = std::max<size_t>(std::max(width, height), 1);
        // The level count is floor(log2(largest side)) + 1: 300x200 gives floor(8.23) + 1 = 9
        // levels (300, 150, ..., 1). The max with 1 keeps log2 away from zero for an empty size.
        descriptor.mipmapLevelCount = size_t(std::floor(std::log2(double(largest)))) + 1;
    }
    return descriptor;
}

Texture::Texture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Texture::~Texture() = default;

size_t Texture::width() const {
    return impl_->descriptor.width;
}
size_t Texture::height() const {
    return impl_->descriptor.height;
}
size_t Texture::depth() const {
    return impl_->descriptor.depth;
}
PixelFormat Texture::pixelFormat() const {
    return impl_->descriptor.pixelFormat;
}
TextureType Texture::textureType() const {
    return impl_->descriptor.textureType;
}
size_t Texture::sampleCount() const {
    return impl_->descriptor.sampleCount;
}
size_t Texture::mipmapLevelCount() const {
    return impl_->descriptor.mipmapLevelCount;
}
TextureUsage Texture::usage() const {
    return impl_->descriptor.usage;
}
StorageMode Texture::storageMode() const {
    return impl_->descriptor.storageMode;
}

uint64_t Texture::contentGeneration() const {
    // A relaxed load gives no ordering with the texture's contents; it only reports the counter's
    // current value.
    return impl_->image->contentGeneration.load(std::memory_order_relaxed);
}

void Texture::replace(const Region& region, size_t mipmapLevel, const void* bytes, size_t bytesPerRow) {
    auto image = impl_->image;
    const auto [staging, rowBytes] = makeStaging(*this, bytes, bytesPerRow, region, mipmapLevel);
    if (!staging)
        return;
    // The write is marked at recording time, before the GPU copy runs, matching the rule that
    // recording counts for contentGeneration.
    image->markWritten();
    auto& context = *image->context;
    auto* out = static_cast<uint8_t*>(staging->mapped);
    const auto* in = static_cast<const uint8_t*>(bytes);
    // Repacks the client's rows, which lie bytesPerRow apart, into the staging layout, where they
    // lie rowBytes apart.
    for (size_t row = 0; row < region.size.height; ++row)
        std::memcpy(out + row * rowBytes, in + row * bytesPerRow, rowBytes);
    const VkBuffer source = staging->buffer;
    const VkImage target = image->image;
    const VkBufferImageCopy copy = copyInfo(region, mipmapLevel);
    // The copy is appended to the context's shared setup command buffer, which submit() puts first
    // in the next submission. The barriers on both sides order it against earlier and later work
    // on the image. The pair keeps the staging buffer and the image alive until that submission
    // completes.
    context.recordSetup(
        [source, target, copy](VkCommandBuffer cb) {
            fullBarrier(cb);
            vkCmdCopyBufferToImage(cb, source, target, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
            fullBarrier(cb);
        },
        std::make_shared<std::pair<std::shared_ptr<BufferResource>, std::shared_ptr<ImageResource>>>(staging,
                                                                                                     image));
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region, size_t mipmapLevel) const {
    auto image = impl_->image;
    const auto [staging, rowBytes] = makeStaging(*this, bytes, bytesPerRow, region, mipmapLevel);
    if (!staging)
        return;
    auto& context = *image->context;

    // Uses its own command buffer rather than the setup buffer. submit() still puts any pending
    // setup work ahead of it, so an earlier replace() is visible to this read.
    Submission submission;
    submission.leases.push_back(context.acquireLease());
    const VkCommandBuffer cb = submission.leases[0].commandBuffer;
    beginOneTimeCommands(cb);
    fullBarrier(cb);
    const VkBufferImageCopy copy = copyInfo(region, mipmapLevel);
    vkCmdCopyImageToBuffer(cb, image->image, VK_IMAGE_LAYOUT_GENERAL, staging->buffer, 1, &copy);
    // Makes the transfer write visible to the host, which reads the mapped staging memory after
    // the fence wait.
    VkMemoryBarrier toHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0,
                         nullptr, 0, nullptr);
    vkEndCommandBuffer(cb);
    // Held until completion, so neither the image nor the staging buffer is freed while the copy
    // runs.
    submission.retained.push_back(image);
    submission.retained.push_back(staging);
    // When the submission fails or the device is lost, or when this is called on the completion
    // thread, the client buffer is left untouched.
    if (!context.submitAndWait(std::move(submission)))
        return;

    const auto* in = static_cast<const uint8_t*>(staging->mapped);
    auto* out = static_cast<uint8_t*>(bytes);
    for (size_t row = 0; row < region.size.height; ++row)
        std::memcpy(out + row * bytesPerRow, in + row * rowBytes, rowBytes);
}

} // namespace quorbel::gpu
