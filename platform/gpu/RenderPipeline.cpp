/*
 * Builds and caches Vulkan graphics pipelines for a RenderPipelineState and exposes the state's
 * fixed properties. The Impl holds the shader modules, blend description, sample count and format.
 * pipeline() creates at most one VkPipeline per topology class on first request, under the Impl's
 * mutex, so concurrent callers share one result. Viewport, scissor and primitive topology are
 * dynamic, so one pipeline serves every topology of its class. The destructor releases whatever
 * pipelines and modules were created.
 */
#include "platform/gpu/RenderPipeline.h"

#include "platform/gpu/vulkan/Formats.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

// Slots that were never built, or failed to build, hold VK_NULL_HANDLE and are skipped.
RenderPipelineState::Impl::~Impl() {
    const VkDevice device = context->device;
    for (auto pipeline : pipelines)
        if (pipeline != VK_NULL_HANDLE)
            vkDestroyPipeline(device, pipeline, nullptr);
    if (vertexModule != VK_NULL_HANDLE)
        vkDestroyShaderModule(device, vertexModule, nullptr);
    if (fragmentModule != VK_NULL_HANDLE)
        vkDestroyShaderModule(device, fragmentModule, nullptr);
}

// topologyClass indexes both pipelines and representative: 0 is points, 1 lines, 2 triangles. A
// failed build is not cached, so the next call with that class tries again.
VkPipeline RenderPipelineState::Impl::pipeline(int topologyClass) {
    std::lock_guard lock(mutex);
    if (pipelines[topologyClass] != VK_NULL_HANDLE)
        return pipelines[topologyClass];

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertexModule;
    stages[0].pName = "main";
    // Copies sType and the entry point name, so only the stage and module differ afterwards.
    stages[1] = stages[0];
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragmentModule;

    // Left empty because vertex shaders fetch their data from buffers by vertex and instance
    // index, so there are no attribute bindings.
    VkPipelineVertexInputStateCreateInfo vertexInput{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // With topology dynamic, the baked topology only has to share the class of the one set at draw
    // time; for example, a triangle-strip draw reuses the class 2 pipeline built with a triangle
    // list.
    const VkPrimitiveTopology representative[3] = {VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
                                                   VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
                                                   VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
    assembly.topology = representative[topologyClass];
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts are fixed at one; the rectangles themselves come from dynamic state at draw time.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // samples is a Vulkan sample-count bit and has to agree with the render pass requested below
    // for the same sample count.
    multisample.rasterizationSamples = samples;

    VkPipelineColorBlendAttachmentState attachment{};
    attachment.colorWriteMask = toVkWriteMask(color.writeMask);
    // A destination-reading shader writes the final colour itself.
    attachment.blendEnable = color.isBlendingEnabled && !readsDestination;
    attachment.srcColorBlendFactor = toVkBlendFactor(color.sourceRGBBlendFactor);
    attachment.dstColorBlendFactor = toVkBlendFactor(color.destinationRGBBlendFactor);
    attachment.colorBlendOp = toVkBlendOp(color.rgbBlendOperation);
    attachment.srcAlphaBlendFactor = toVkBlendFactor(color.sourceAlphaBlendFactor);
    attachment.dstAlphaBlendFactor = toVkBlendFactor(color.destinationAlphaBlendFactor);
    attachment.alphaBlendOp = toVkBlendOp(color.alphaBlendOperation);
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;
    // On the input-attachment path the fragment shader reads the attachment it writes. This flag
    // orders those reads after earlier fragments' writes, which is how overlapping primitives of
    // one draw see each other.
    if (readsDestination && path == DestinationReadPath::inputAttachment)
        blend.flags = VK_PIPELINE_COLOR_BLEND_STATE_CREATE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_BIT_EXT;

    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                            VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamicStates;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = context->renderPipelineLayout;
    info.renderPass = context->renderPass(format, samples, true, false);
    info.subpass = 0;
    VkPipeline created = VK_NULL_HANDLE;
    if (info.renderPass == VK_NULL_HANDLE ||
        vkCreateGraphicsPipelines(context->device, VK_NULL_HANDLE, 1, &info, nullptr, &created) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    pipelines[topologyClass] = created;
    return created;
}

RenderPipelineState::RenderPipelineState(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RenderPipelineState::~RenderPipelineState() = default;
// VkSampleCountFlagBits values equal their counts, for example VK_SAMPLE_COUNT_4_BIT is 4, so the
// cast yields the sample count.
size_t RenderPipelineState::rasterSampleCount() const {
    return size_t(impl_->samples);
}
PixelFormat RenderPipelineState::colorPixelFormat() const {
    return impl_->pixelFormat;
}
bool RenderPipelineState::readsDestination() const {
    return impl_->readsDestination;
}
DestinationReadPath RenderPipelineState::destinationReadPath() const {
    return impl_->path;
}
const std::string& RenderPipelineState::label() const {
    return impl_->label;
}

} // namespace quorbel::gpu
