#include "QVMetalCanvas/KRFilterChain.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/BlitCommandEncoder.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

#include <algorithm>

namespace gpu = quorbel::gpu;

namespace {

bool sameShape(const gpu::Texture& a, const gpu::Texture& b) {
    return a.width() == b.width() && a.height() == b.height() && a.pixelFormat() == b.pixelFormat();
}

} // namespace

KRFilterChain::KRFilterChain(KRContext* context) : context(context) {}

void KRFilterChain::addFilter(const std::shared_ptr<KRFilter>& filter) {
    filters.push_back(filter);
}

std::vector<std::shared_ptr<KRFilter>>
KRFilterChain::findFilters(const std::function<bool(const KRFilter&)>& predicate) const {
    std::vector<std::shared_ptr<KRFilter>> found;
    for (const auto& filter : filters) {
        if (predicate(*filter)) {
            found.push_back(filter);
        }
    }
    return found;
}

void KRFilterChain::willRender() {
    if (textureProvider) {
        textureProvider->willRender();
    }
}

std::shared_ptr<gpu::Texture> KRFilterChain::provideTexture() {
    if (output) {
        return output;
    }
    return textureProvider ? textureProvider->provideTexture() : nullptr;
}

std::shared_ptr<gpu::Texture> KRFilterChain::makeOutput() {
    if (!textureProvider) {
        return nullptr;
    }
    auto source = textureProvider->provideTexture();
    if (!source) {
        return nullptr;
    }
    auto descriptor = gpu::TextureDescriptor::texture2DDescriptor(source->pixelFormat(), source->width(),
                                                                  source->height(), false);
    descriptor.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    return context->device->makeTexture(descriptor);
}

void KRFilterChain::render() {
    // A pending filter that can never run (no pipeline state, no parameters) would otherwise cost an empty
    // command buffer every frame.
    if (std::none_of(filters.begin(), filters.end(),
                     [](const auto& f) { return f->pendingChanges && f->canRun(); })) {
        return;
    }
    auto commandBuffer = context->makeCommandBuffer();
    if (!commandBuffer || !textureProvider) {
        return;
    }
    textureProvider->render();
    auto source = textureProvider->provideTexture();
    if (!source) {
        return;
    }
    auto compute = commandBuffer->makeComputeCommandEncoder();
    if (!compute) {
        return;
    }

    std::shared_ptr<gpu::Texture> previous = source;
    bool lastDispatched = false;
    for (const auto& filter : filters) {
        filter->input = previous;
        // A filter keeps its output from run to run while the shape holds: the GPU runs this chain's work
        // after every frame committed before it, so no earlier frame can still be reading it, and a slider
        // moving every frame costs no texture allocation.
        if (!filter->output || !sameShape(*filter->output, *previous)) {
            filter->makeOutput();
        }
        lastDispatched = filter->encode(*compute);
        // A filter that could not run passes its input on unchanged instead of an unwritten texture.
        previous = lastDispatched ? filter->output : filter->input;
    }
    compute->endEncoding();

    const bool producedResult = previous != source;
    if (producedResult) {
        // The result is copied into a persistent texture shaped like the source; a source that changed
        // size or format since the last run gets a new one, since the copy needs equal shapes.
        auto target = output;
        if (!target || !sameShape(*target, *source)) {
            target = makeOutput();
        }
        if (target) {
            if (auto blit = commandBuffer->makeBlitCommandEncoder()) {
                blit->copyFromTexture(previous, target);
                blit->endEncoding();
                output = target;
            }
        }
    } else if (output && !sameShape(*output, *source)) {
        // Nothing ran this time and the old result no longer matches the source: show the source.
        output = nullptr;
    }
    commandBuffer->commit();
    ++commits_;
}
