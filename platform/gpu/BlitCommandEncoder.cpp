/*
 * Records Vulkan copy and fill commands into a command buffer. makeBlitEncoder builds the Impl on
 * the command buffer's state and opens the encoder. Each operation checks its arguments and
 * returns without recording when they are null or out of range, or when the encoder has ended.
 * Otherwise it retains the resources on the command buffer, reports written images through wrote,
 * records the command with images in the GENERAL layout, and follows it with fullBarrier so later
 * commands see the result. Encoding ends through endEncoding or, while the buffer is still
 * recording, the destructor.
 */
#include "platform/gpu/BlitCommandEncoder.h"

#include <algorithm>
#include <optional>

#include "platform/gpu/vulkan/EncoderBase.h"
#include "platform/gpu/vulkan/Encoders.h"

namespace quorbel::gpu {

struct BlitCommandEncoder::Impl : EncoderBase {
    using EncoderBase::EncoderBase;
};

namespace {

// Checks a 2D region against one mip level, whose size halves per level but never drops below 1. A
// 100-pixel-wide image is 12 wide at level 3, so origin.x 10 with width 3 ends at 13 and fails.
// Regions with depth other than 1 or a nonzero z never fit.
bool fits(const ImageResource& image, size_t level, const Origin& origin, const Size& size) {
    if (level >= image.levels || size.depth != 1 || origin.z != 0)
        return false;
    const size_t width = std::max<size_t>(image.width >> level, 1);
    const size_t height = std::max<size_t>(image.height >> level, 1);
    return origin.x + size.width <= width && origin.y + size.height <= height;
}

// The copy between a region of one level of a texture and rows of a buffer, bytesPerRow apart from
// bufferOffset on; nothing when the texture is multisampled, the region is empty or leaves the level, or the
// rows are not whole pixels, are shorter than the region or run past the buffer's end.
std::optional<VkBufferImageCopy> bufferImageCopy(const Texture& texture, size_t level, const Origin& origin,
                                                 const Size& size, const Buffer& buffer, size_t bufferOffset,
                                                 size_t bytesPerRow) {
    const auto& image = *texture.impl().image;
    const size_t pixelBytes = bytesPerPixel(texture.pixelFormat());
    // pixelBytes == 0 is tested before the modulo to avoid dividing by zero, and size.height == 0
    // before the end check so size.height - 1 cannot wrap. The end check counts only the used
    // width of the last row: with 4-byte pixels, 256 bytes per row and a 10x3 region at offset 0,
    // the buffer needs 0 + 256 * 2 + 40 = 552 bytes.
    if (image.samples != VK_SAMPLE_COUNT_1_BIT || !fits(image, level, origin, size) || pixelBytes == 0 ||
        bytesPerRow % pixelBytes != 0 || bytesPerRow < size.width * pixelBytes || size.width == 0 ||
        size.height == 0 ||
        bufferOffset + bytesPerRow * (size.height - 1) + size.width * pixelBytes > buffer.length())
        return std::nullopt;
    VkBufferImageCopy region{};
    region.bufferOffset = bufferOffset;
    // Vulkan takes the row pitch in texels, not bytes: 256 bytes of 4-byte pixels give 64.
    region.bufferRowLength = uint32_t(bytesPerRow / pixelBytes);
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(level), 0, 1};
    region.imageOffset = {int32_t(origin.x), int32_t(origin.y), 0};
    region.imageExtent = {uint32_t(size.width), uint32_t(size.height), 1};
    return region;
}

} // namespace

// The leading barrier orders these copies after the commands already recorded in the command
// buffer.
std::shared_ptr<BlitCommandEncoder> makeBlitEncoder(std::shared_ptr<CommandBuffer> owner) {
    auto impl = std::make_unique<BlitCommandEncoder::Impl>(owner->impl());
    fullBarrier(impl->vk);
    return openEncoder<BlitCommandEncoder>(std::move(impl), std::move(owner));
}

BlitCommandEncoder::BlitCommandEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Finishes an encoder that was never ended explicitly, but only while the command buffer is still
// recording.
BlitCommandEncoder::~BlitCommandEncoder() {
    if (impl_->commands->recording)
        impl_->finish();
}

void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& source,
                                         const std::shared_ptr<Texture>& destination) {
    if (!source || !destination || impl_->ended)
        return;
    const auto& from = *source->impl().image;
    const auto& to = *destination->impl().image;
    // Whole-texture copies need equal base size, format and sample count; any mismatch records
    // nothing.
    if (from.width != to.width || from.height != to.height || from.format != to.format ||
        from.samples != to.samples)
        return;
    impl_->commands->retain(source);
    impl_->commands->retain(destination);
    impl_->commands->wrote(destination->impl().image);
    std::vector<VkImageCopy> regions;
    // Copies the mip levels both images have, layer 0 only, each at its own size: 256x64 textures
    // with 10 and 7 levels give 7 regions, the last 4x1.
    for (uint32_t level = 0; level < std::min(from.levels, to.levels); ++level) {
        VkImageCopy region{};
        region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        region.dstSubresource = region.srcSubresource;
        region.extent = {std::max(from.width >> level, 1u), std::max(from.height >> level, 1u), 1};
        regions.push_back(region);
    }
    vkCmdCopyImage(impl_->vk, from.image, VK_IMAGE_LAYOUT_GENERAL, to.image, VK_IMAGE_LAYOUT_GENERAL,
                   uint32_t(regions.size()), regions.data());
    fullBarrier(impl_->vk);
}

void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& source, size_t sourceSlice,
                                         size_t sourceLevel, const Origin& sourceOrigin,
                                         const Size& sourceSize, const std::shared_ptr<Texture>& destination,
                                         size_t destinationSlice, size_t destinationLevel,
                                         const Origin& destinationOrigin) {
    // Only slice 0 is supported; any other slice records nothing.
    if (!source || !destination || impl_->ended || sourceSlice != 0 || destinationSlice != 0)
        return;
    const auto& from = *source->impl().image;
    const auto& to = *destination->impl().image;
    // The same sourceSize is checked against each texture at its own level and origin, so the
    // region must fit in both.
    if (from.format != to.format || from.samples != to.samples ||
        !fits(from, sourceLevel, sourceOrigin, sourceSize) ||
        !fits(to, destinationLevel, destinationOrigin, sourceSize) || sourceSize.width == 0 ||
        sourceSize.height == 0)
        return;
    impl_->commands->retain(source);
    impl_->commands->retain(destination);
    impl_->commands->wrote(destination->impl().image);
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(sourceLevel), 0, 1};
    region.srcOffset = {int32_t(sourceOrigin.x), int32_t(sourceOrigin.y), 0};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(destinationLevel), 0, 1};
    region.dstOffset = {int32_t(destinationOrigin.x), int32_t(destinationOrigin.y), 0};
    region.extent = {uint32_t(sourceSize.width), uint32_t(sourceSize.height), 1};
    vkCmdCopyImage(impl_->vk, from.image, VK_IMAGE_LAYOUT_GENERAL, to.image, VK_IMAGE_LAYOUT_GENERAL, 1,
                   &region);
    fullBarrier(impl_->vk);
}

void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& source, size_t sourceSlice,
                                         size_t sourceLevel, const Origin& sourceOrigin,
                                         const Size& sourceSize, const std::shared_ptr<Buffer>& destination,
                                         size_t destinationOffset, size_t destinationBytesPerRow,
                                         size_t /*destinationBytesPerImage*/) {
    if (!source || !destination || impl_->ended || sourceSlice != 0)
        return;
    // The per-image byte count is ignored because fits admits only regions of depth 1, so there is
    // one image.
    const auto region = bufferImageCopy(*source, sourceLevel, sourceOrigin, sourceSize, *destination,
                                        destinationOffset, destinationBytesPerRow);
    if (!region)
        return;
    impl_->commands->retain(source);
    impl_->commands->retain(destination);
    // The buffer written here is retained but, unlike texture destinations, not passed to wrote.
    vkCmdCopyImageToBuffer(impl_->vk, source->impl().image->image, VK_IMAGE_LAYOUT_GENERAL,
                           destination->impl().resource->buffer, 1, &*region);
    fullBarrier(impl_->vk);
}

void BlitCommandEncoder::copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset,
                                        size_t sourceBytesPerRow, size_t /*sourceBytesPerImage*/,
                                        const Size& sourceSize, const std::shared_ptr<Texture>& destination,
                                        size_t destinationSlice, size_t destinationLevel,
                                        const Origin& destinationOrigin) {
    if (!source || !destination || impl_->ended || destinationSlice != 0)
        return;
    // Reuses bufferImageCopy with the texture as destination, so the rows are checked against the
    // source buffer's length.
    const auto region = bufferImageCopy(*destination, destinationLevel, destinationOrigin, sourceSize,
                                        *source, sourceOffset, sourceBytesPerRow);
    if (!region)
        return;
    impl_->commands->retain(source);
    impl_->commands->retain(destination);
    impl_->commands->wrote(destination->impl().image);
    vkCmdCopyBufferToImage(impl_->vk, source->impl().resource->buffer, destination->impl().image->image,
                           VK_IMAGE_LAYOUT_GENERAL, 1, &*region);
    fullBarrier(impl_->vk);
}

void BlitCommandEncoder::copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset,
                                        const std::shared_ptr<Buffer>& destination, size_t destinationOffset,
                                        size_t size) {
    // Both ranges must lie inside their buffers, and a zero size records nothing.
    if (!source || !destination || impl_->ended || size == 0 || sourceOffset + size > source->length() ||
        destinationOffset + size > destination->length())
        return;
    impl_->commands->retain(source);
    impl_->commands->retain(destination);
    VkBufferCopy region{sourceOffset, destinationOffset, size};
    vkCmdCopyBuffer(impl_->vk, source->impl().resource->buffer, destination->impl().resource->buffer, 1,
                    &region);
    fullBarrier(impl_->vk);
}

void BlitCommandEncoder::fillBuffer(const std::shared_ptr<Buffer>& buffer, const Range& range,
                                    uint8_t value) {
    // The GPU fills whole 32-bit words: the range must start and end on a multiple of 4.
    if (!buffer || impl_->ended || range.length == 0 || range.location % 4 != 0 || range.length % 4 != 0 ||
        range.location + range.length > buffer->length())
        return;
    impl_->commands->retain(buffer);
    // Multiplying by 0x01010101 repeats the byte in all four bytes of the word: 0xAB becomes
    // 0xABABABAB.
    const uint32_t word = uint32_t(value) * 0x01010101u;
    vkCmdFillBuffer(impl_->vk, buffer->impl().resource->buffer, range.location, range.length, word);
    fullBarrier(impl_->vk);
}

// Ends through the same finish the destructor uses when recording is still open.
void BlitCommandEncoder::endEncoding() {
    impl_->finish();
}

} // namespace quorbel::gpu
