/*
 * Records one render pass into a command buffer for a single colour target, optionally resolving a
 * multisampled target. makeRenderEncoder checks the attachments, creates the framebuffer, begins
 * the pass and hands the encoder to its command buffer. The set calls only record state in the
 * Impl and mark it dirty. Each draw goes through prepareDraw, which binds the pipeline, dynamic
 * state and pushed descriptors only when they have changed. Pipelines that read the destination by
 * backdrop copy split the pass before every draw; draws that cannot be prepared are dropped and
 * counted instead of failing.
 */
#include "platform/gpu/RenderCommandEncoder.h"

#include <algorithm>

#include "platform/gpu/Bindings.h"
#include "platform/gpu/vulkan/EncoderBase.h"
#include "platform/gpu/vulkan/Encoders.h"
#include "platform/gpu/vulkan/Formats.h"

namespace quorbel::gpu {
namespace {

// Ties the framebuffer's lifetime to the command buffer, which retains this holder; the holder
// destroys the framebuffer when released. Copying is deleted so the handle is destroyed only once.
struct FramebufferHolder {
    FramebufferHolder(VkDevice device, VkFramebuffer framebuffer)
        : device(device), framebuffer(framebuffer) {}
    FramebufferHolder(const FramebufferHolder&) = delete;
    FramebufferHolder& operator=(const FramebufferHolder&) = delete;
    ~FramebufferHolder() { vkDestroyFramebuffer(device, framebuffer, nullptr); }
    VkDevice device;
    VkFramebuffer framebuffer;
};

} // namespace

struct RenderCommandEncoder::Impl : EncoderBase {
    using EncoderBase::EncoderBase;

    // The colour image being rendered into; its format, sample count and size are copied into the
    // fields below.
    std::shared_ptr<ImageResource> target;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    uint32_t width = 0;
    uint32_t height = 0;
    // True when a resolve attachment follows the target in the framebuffer.
    bool resolve = false;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    bool inPass = false;

    std::array<BufferSlot, bindings::vertexBufferCount> vertexBuffers{};
    std::array<BufferSlot, bindings::fragmentBufferCount> fragmentBuffers{};
    std::array<VkImageView, bindings::fragmentTextureCount> textures{};
    std::array<VkSampler, bindings::fragmentSamplerCount> samplers{};
    std::shared_ptr<RenderPipelineState> pipeline;
    VkPipeline boundPipeline = VK_NULL_HANDLE;
    // The dirty flags start true so that the first draw sets everything.
    bool descriptorsDirty = true;
    bool dynamicStateDirty = true;
    VkViewport viewport{};
    VkRect2D scissor{};
    // Scratch image for the backdrop path, acquired on first need and reused by later copies in
    // this encoder.
    std::shared_ptr<ImageResource> backdrop;
    // Draws dropped because prepareDraw refused them or because their index data was invalid.
    size_t skipped = 0;

    void beginPass(bool clear, const VkClearValue& clearValue);
    void copyBackdrop();
    bool prepareDraw(PrimitiveType type);
    void pushDescriptors();
    void end();
};

void RenderCommandEncoder::Impl::beginPass(bool clear, const VkClearValue& clearValue) {
    // A full barrier before each pass begins orders it after earlier work, including a backdrop
    // copy.
    fullBarrier(vk);
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = context->renderPass(format, samples, clear, resolve);
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {width, height}};
    VkClearValue values[2] = {clearValue, clearValue};
    // With a resolve, the resolve attachment comes second and also receives a clear value.
    begin.clearValueCount = clear ? (resolve ? 2 : 1) : 0;
    begin.pClearValues = values;
    vkCmdBeginRenderPass(vk, &begin, VK_SUBPASS_CONTENTS_INLINE);
    // Beginning a pass, including the restart after a backdrop copy, forces the next draw to
    // rebind the pipeline and re-issue viewport, scissor and descriptors.
    inPass = true;
    dynamicStateDirty = true;
    descriptorsDirty = true;
    boundPipeline = VK_NULL_HANDLE;
}

// The backdrop path: the pass is split so that the colour so far can be copied into a texture.
void RenderCommandEncoder::Impl::copyBackdrop() {
    // Acquired once per encoder with the target's format, size and sample count; if none can be
    // had, the caller drops the draw.
    if (!backdrop) {
        backdrop = context->acquireScratchImage(format, width, height, samples,
                                                VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
        if (!backdrop)
            return;
        // Retained by the command buffer like the other resources this pass uses.
        commands->retain(backdrop);
    }
    vkCmdEndRenderPass(vk);
    fullBarrier(vk);
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = region.srcSubresource;
    region.extent = {width, height, 1};
    // Both images stay in the general layout, so no layout transition is recorded.
    vkCmdCopyImage(vk, target->image, VK_IMAGE_LAYOUT_GENERAL, backdrop->image, VK_IMAGE_LAYOUT_GENERAL, 1,
                   &region);
    // The pass restarts without a clear, so the colour rendered so far is kept.
    beginPass(false, VkClearValue{});
}

void RenderCommandEncoder::Impl::pushDescriptors() {
    DescriptorWrites<bindings::vertexBufferCount + bindings::fragmentBufferCount,
                     bindings::fragmentTextureCount + bindings::fragmentSamplerCount + 1>
        writes(*context);
    for (uint32_t n = 0; n < bindings::vertexBufferCount; ++n)
        writes.buffer(bindings::vertexBuffer(n), vertexBuffers[n]);
    for (uint32_t n = 0; n < bindings::fragmentBufferCount; ++n)
        writes.buffer(bindings::fragmentBuffer(n), fragmentBuffers[n]);
    for (uint32_t n = 0; n < bindings::fragmentTextureCount; ++n)
        writes.image(bindings::fragmentTexture(n), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                     textures[n] ? textures[n] : context->dummyImage->view);
    for (uint32_t n = 0; n < bindings::fragmentSamplerCount; ++n)
        writes.sampler(bindings::fragmentSampler(n), samplers[n]);
    // A destination read binds either the target itself as an input attachment or the backdrop
    // copy; with no backdrop yet, no destination descriptor is written.
    if (pipeline->readsDestination()) {
        if (pipeline->destinationReadPath() == DestinationReadPath::inputAttachment)
            writes.image(bindings::destinationInput, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, target->view);
        else if (backdrop)
            writes.image(bindings::destinationTexture, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, backdrop->view);
    }
    writes.push(vk, VK_PIPELINE_BIND_POINT_GRAPHICS, context->renderPipelineLayout);
    descriptorsDirty = false;
}

bool RenderCommandEncoder::Impl::prepareDraw(PrimitiveType type) {
    if (ended || !inPass || !pipeline)
        return false;
    auto& state = pipeline->impl();
    // The pipeline must match the target's format and sample count; a mismatch drops the draw.
    if (state.format != format || state.samples != samples)
        return false;
    if (state.readsDestination && state.path == DestinationReadPath::backdropCopy) {
        // On the backdrop path every draw copies the current colour first, so each draw sees the
        // result of the draws before it.
        copyBackdrop();
        if (!backdrop)
            return false;
    }
    const VkPipeline vkPipeline = state.pipeline(topologyClass(type));
    if (vkPipeline == VK_NULL_HANDLE)
        return false;
    if (vkPipeline != boundPipeline) {
        vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_GRAPHICS, vkPipeline);
        boundPipeline = vkPipeline;
    }
    if (dynamicStateDirty) {
        vkCmdSetViewport(vk, 0, 1, &viewport);
        vkCmdSetScissor(vk, 0, 1, &scissor);
        dynamicStateDirty = false;
    }
    // Topology is set on every draw because one pipeline serves a whole topology class and only
    // the exact primitive type differs.
    vkCmdSetPrimitiveTopology(vk, toVkTopology(type));
    if (descriptorsDirty)
        pushDescriptors();
    return true;
}

void RenderCommandEncoder::Impl::end() {
    // Ending happens only once: later calls, and the destructor, do nothing after that.
    if (ended)
        return;
    if (inPass)
        vkCmdEndRenderPass(vk);
    inPass = false;
    finish();
}

std::shared_ptr<RenderCommandEncoder> makeRenderEncoder(std::shared_ptr<CommandBuffer> owner,
                                                        const RenderPassDescriptor& descriptor) {
    // Only the first colour attachment is used.
    const auto& attachment = descriptor.colorAttachments[0];
    if (!attachment.texture)
        return nullptr;
    auto& target = attachment.texture->impl().image;
    // The target must be attachable and be used at level 0 and slice 0.
    if (!(target->usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) || attachment.level != 0 ||
        attachment.slice != 0)
        return nullptr;
    auto& commands = owner->impl();
    auto impl = std::make_unique<RenderCommandEncoder::Impl>(commands);
    impl->target = target;
    impl->format = target->format;
    impl->samples = target->samples;
    impl->width = target->width;
    impl->height = target->height;

    std::vector<VkImageView> views{target->view};
    const bool resolving = attachment.storeAction == StoreAction::multisampleResolve ||
                           attachment.storeAction == StoreAction::storeAndMultisampleResolve;
    // A resolve happens only when the store action asks for it, a resolve texture is given and the
    // target is multisampled; otherwise the resolve request is ignored. The resolve image must be
    // single-sample and match the target's format and size.
    if (resolving && attachment.resolveTexture && target->samples != VK_SAMPLE_COUNT_1_BIT) {
        auto& resolveImage = attachment.resolveTexture->impl().image;
        if (resolveImage->samples != VK_SAMPLE_COUNT_1_BIT || resolveImage->format != target->format ||
            resolveImage->width != target->width || resolveImage->height != target->height ||
            !(resolveImage->usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT))
            return nullptr;
        impl->resolve = true;
        views.push_back(resolveImage->view);
        commands.retain(attachment.resolveTexture);
        commands.wrote(resolveImage);
    }
    // The textures and their images are registered with the command buffer before the framebuffer
    // is made.
    commands.retain(attachment.texture);
    commands.wrote(target);

    const bool clear = attachment.loadAction == LoadAction::clear;
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = impl->context->renderPass(impl->format, impl->samples, clear, impl->resolve);
    framebufferInfo.attachmentCount = uint32_t(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = impl->width;
    framebufferInfo.height = impl->height;
    framebufferInfo.layers = 1;
    // If the render pass is missing or framebuffer creation fails, nil is returned; the textures
    // already retained stay with the command buffer.
    if (framebufferInfo.renderPass == VK_NULL_HANDLE ||
        vkCreateFramebuffer(impl->context->device, &framebufferInfo, nullptr, &impl->framebuffer) !=
            VK_SUCCESS)
        return nullptr;
    commands.retain(std::make_shared<FramebufferHolder>(impl->context->device, impl->framebuffer));

    // Metal's orientation: a negative-height viewport puts clip y = +1 at texel row 0.
    impl->viewport = {0, float(impl->height), float(impl->width), -float(impl->height), 0, 1};
    impl->scissor = {{0, 0}, {impl->width, impl->height}};
    VkClearValue clearValue{};
    clearValue.color.float32[0] = float(attachment.clearColor.red);
    clearValue.color.float32[1] = float(attachment.clearColor.green);
    clearValue.color.float32[2] = float(attachment.clearColor.blue);
    clearValue.color.float32[3] = float(attachment.clearColor.alpha);
    impl->beginPass(clear, clearValue);
    return openEncoder<RenderCommandEncoder>(std::move(impl), std::move(owner));
}

RenderCommandEncoder::RenderCommandEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RenderCommandEncoder::~RenderCommandEncoder() {
    // Ends the pass only while the command buffer is still recording, so an encoder dropped after
    // recording has stopped adds nothing.
    if (impl_->commands->recording)
        impl_->end();
}

void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) {
    // Setting the same pipeline again leaves the descriptors clean.
    if (state == impl_->pipeline)
        return;
    impl_->commands->retain(state);
    impl_->pipeline = state;
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset,
                                           uint32_t index) {
    if (index >= bindings::vertexBufferCount)
        return;
    impl_->commands->retain(buffer);
    impl_->vertexBuffers[index] = BufferSlot::of(buffer, offset);
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index) {
    if (index >= bindings::vertexBufferCount)
        return;
    const auto upload = impl_->commands->upload(bytes, length);
    impl_->vertexBuffers[index] = BufferSlot::of(upload, length);
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset,
                                             uint32_t index) {
    if (index >= bindings::fragmentBufferCount)
        return;
    impl_->commands->retain(buffer);
    impl_->fragmentBuffers[index] = BufferSlot::of(buffer, offset);
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index) {
    if (index >= bindings::fragmentBufferCount)
        return;
    const auto upload = impl_->commands->upload(bytes, length);
    impl_->fragmentBuffers[index] = BufferSlot::of(upload, length);
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
    if (index >= bindings::fragmentTextureCount)
        return;
    impl_->commands->retain(texture);
    // A null texture clears the slot, and the dummy image is bound there later.
    impl_->textures[index] = texture ? texture->impl().image->view : VK_NULL_HANDLE;
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler,
                                                   uint32_t index) {
    if (index >= bindings::fragmentSamplerCount)
        return;
    impl_->commands->retain(sampler);
    impl_->samplers[index] = sampler ? sampler->impl().sampler : VK_NULL_HANDLE;
    impl_->descriptorsDirty = true;
}

void RenderCommandEncoder::setViewport(const Viewport& viewport) {
    // Flipped like the default viewport: an origin y of 0 and a height of 600 give y = 600 and
    // height = −600.
    impl_->viewport = {float(viewport.originX), float(viewport.originY + viewport.height),
                       float(viewport.width),   -float(viewport.height),
                       float(viewport.znear),   float(viewport.zfar)};
    impl_->dynamicStateDirty = true;
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect) {
    // The rect is clamped to the target: on an 800-wide target, x = 700 with width 200 gives width
    // 100, and any x past 800 gives x = 800 with width 0.
    const uint32_t x = uint32_t(std::min<size_t>(rect.x, impl_->width));
    const uint32_t y = uint32_t(std::min<size_t>(rect.y, impl_->height));
    const uint32_t w = uint32_t(std::min<size_t>(rect.width, impl_->width - x));
    const uint32_t h = uint32_t(std::min<size_t>(rect.height, impl_->height - y));
    impl_->scissor = {{int32_t(x), int32_t(y)}, {w, h}};
    impl_->dynamicStateDirty = true;
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount,
                                          size_t instanceCount, size_t baseInstance) {
    if (vertexCount == 0 || instanceCount == 0)
        return;
    if (!impl_->prepareDraw(type)) {
        ++impl_->skipped;
        return;
    }
    vkCmdDraw(impl_->vk, uint32_t(vertexCount), uint32_t(instanceCount), uint32_t(vertexStart),
              uint32_t(baseInstance));
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer,
                                                 size_t indexBufferOffset, size_t instanceCount) {
    if (indexCount == 0 || instanceCount == 0)
        return;
    // For the range check, 100 uint16 indices from offset 8 need at least 208 bytes. prepareDraw
    // runs last, so an invalid draw never triggers a backdrop copy.
    const size_t indexSize = indexType == IndexType::uint16 ? 2 : 4;
    if (!indexBuffer || indexBufferOffset % indexSize != 0 ||
        indexBufferOffset + indexCount * indexSize > indexBuffer->length() || !impl_->prepareDraw(type)) {
        ++impl_->skipped;
        return;
    }
    impl_->commands->retain(indexBuffer);
    vkCmdBindIndexBuffer(impl_->vk, indexBuffer->impl().resource->buffer, indexBufferOffset,
                         indexType == IndexType::uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    // The offset is already applied by the index buffer binding, so first index and vertex offset
    // are 0.
    vkCmdDrawIndexed(impl_->vk, uint32_t(indexCount), uint32_t(instanceCount), 0, 0, 0);
}

void RenderCommandEncoder::endEncoding() {
    impl_->end();
}
size_t RenderCommandEncoder::targetWidth() const {
    return impl_->width;
}

size_t RenderCommandEncoder::targetHeight() const {
    return impl_->height;
}

size_t RenderCommandEncoder::targetSampleCount() const {
    // Vulkan's sample-count bits equal the counts, so the bit converts directly:
    // VK_SAMPLE_COUNT_4_BIT gives 4.
    return static_cast<size_t>(impl_->samples);
}

size_t RenderCommandEncoder::skippedDrawCount() const {
    return impl_->skipped;
}

} // namespace quorbel::gpu
