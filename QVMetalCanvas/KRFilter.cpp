/*
 * Encodes one compute kernel pass from input to output into a caller's encoder. encode first
 * fetches the pipeline state through setPipelineState, which sets the threadgroup shape w x h. It
 * then lets subclasses bind parameters, binds the textures and dispatches over the input's size.
 * makeOutput must have given an output before encode can dispatch.
 */
#include "QVMetalCanvas/KRFilter.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

KRFilter::KRFilter(KRContext* context)
    : context(context), nonUniformThreadgroupSize(context->deviceFeatures->nonUniformThreadgroupSize) {}

bool KRFilter::canRun() const {
    return hasParameters() && context->pipelineStates->computePipelineState(pipelineDescriptor) != nullptr;
}

bool KRFilter::setPipelineState(gpu::ComputeCommandEncoder& encoder) {
    auto state = context->pipelineStates->computePipelineState(pipelineDescriptor);
    if (!state) {
        return false;
    }
    w = static_cast<int>(state->threadExecutionWidth());
    // Groups are as wide as the execution width and as tall as the thread limit allows: a width of
    // 32 and a limit of 1024 give 32 x 32 threads. A zero width leaves h at 0, which encode
    // refuses.
    h = w > 0 ? static_cast<int>(state->maxTotalThreadsPerThreadgroup()) / w : 0;
    threadsPerThreadgroup = {static_cast<size_t>(w), static_cast<size_t>(h), 1};
    encoder.setComputePipelineState(state);
    return true;
}

void KRFilter::setParameters(gpu::ComputeCommandEncoder&) {}

void KRFilter::setTextures(gpu::ComputeCommandEncoder& encoder) {
    // The kernel reads texture index 0 and writes index 1.
    encoder.setTexture(input, 0);
    encoder.setTexture(output, 1);
}

bool KRFilter::encode(gpu::ComputeCommandEncoder& encoder) {
    if (!input) {
        return false;
    }
    // Without a pipeline state the threadgroup size is unknown (zero), so nothing may be dispatched.
    if (!setPipelineState(encoder) || w <= 0 || h <= 0 || !output || !hasParameters()) {
        return false;
    }
    setParameters(encoder);
    setTextures(encoder);
    // With non-uniform groups the grid is exactly the input's pixels; otherwise only whole groups
    // are dispatched, rounding up past the edges.
    if (nonUniformThreadgroupSize) {
        encoder.dispatchThreads({input->width(), input->height(), 1}, threadsPerThreadgroup);
    } else {
        encoder.dispatchThreadgroups(threadgroupsFor(input->width(), input->height(), threadsPerThreadgroup),
                                     threadsPerThreadgroup);
    }
    pendingChanges = false;
    return true;
}

void KRFilter::makeOutput() {
    if (!input) {
        output = nullptr;
        return;
    }
    auto descriptor = gpu::TextureDescriptor::texture2DDescriptor(input->pixelFormat(), input->width(),
                                                                  input->height(), false);
    descriptor.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    descriptor.storageMode = gpu::StorageMode::private_;
    output = context->device->makeTexture(descriptor);
}

gpu::Size KRFilter::threadgroupsFor(size_t width, size_t height, gpu::Size threadsPerGroup) {
    if (threadsPerGroup.width == 0 || threadsPerGroup.height == 0) {
        return {0, 0, 1};
    }
    // Rounds up: 100 x 50 pixels in 32 x 32 groups need 4 x 2 groups.
    return {(width + threadsPerGroup.width - 1) / threadsPerGroup.width,
            (height + threadsPerGroup.height - 1) / threadsPerGroup.height, 1};
}
