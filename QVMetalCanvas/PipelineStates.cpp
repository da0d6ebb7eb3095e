/*
 * Builds GPU pipeline states on demand and keeps them. Each public render getter picks its own
 * cache and a compositing mode, then goes through cachedRenderState. That method fills a
 * descriptor from the Library's functions and the context options, asks the device, and caches
 * only non-null results. Compute states follow the same look-up-then-build path. The three
 * samplers are made once in the constructor. Device and library are held by raw pointer, so both
 * must outlive this object.
 */
#include "QVMetalCanvas/PipelineStates.h"

#include "QVMetalCanvas/Library.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderPipeline.h"
#include "platform/gpu/SamplerState.h"

namespace gpu = quorbel::gpu;

// Mixes the three fields with multiplier 31. Equal descriptors hash equally because operator==
// compares the same fields. A present sampleCount adds its hash plus one, keeping it apart from an
// absent one even when that hash is 0.
size_t PipelineStates::RenderDescriptorHash::operator()(const RenderDescriptor& d) const {
    size_t h = std::hash<std::string>()(d.vertexFunction);
    h = h * 31 + std::hash<std::string>()(d.fragmentFunction);
    h = h * 31 + (d.sampleCount ? std::hash<int>()(*d.sampleCount) + 1 : 0);
    return h;
}

size_t PipelineStates::ComputeDescriptorHash::operator()(const ComputeDescriptor& d) const {
    return std::hash<std::string>()(d.computeFunction);
}

PipelineStates::PipelineStates(gpu::Device& device, Library& library,
                               std::shared_ptr<KRContextOptions> options)
    : device_(&device), library_(&library), options_(std::move(options)) {
    // One descriptor is changed between the three makeSamplerState calls, so the order matters.
    // Default is min nearest and mag linear, nearest is both nearest, and linear is both linear.
    // All three mirror-repeat.
    gpu::SamplerDescriptor sampler;
    sampler.minFilter = gpu::SamplerMinMagFilter::nearest;
    sampler.magFilter = gpu::SamplerMinMagFilter::linear;
    sampler.sAddressMode = gpu::SamplerAddressMode::mirrorRepeat;
    sampler.tAddressMode = gpu::SamplerAddressMode::mirrorRepeat;
    defaultSampler_ = device.makeSamplerState(sampler);
    sampler.magFilter = gpu::SamplerMinMagFilter::nearest;
    nearestSampler_ = device.makeSamplerState(sampler);
    sampler.minFilter = gpu::SamplerMinMagFilter::linear;
    sampler.magFilter = gpu::SamplerMinMagFilter::linear;
    linearSampler_ = device.makeSamplerState(sampler);
}

std::shared_ptr<gpu::RenderPipelineState>
PipelineStates::renderPipelineState(const RenderDescriptor& descriptor) {
    // The pixel format is read at each call but is not part of the key, so a cached state keeps
    // the format of its first build.
    return cachedRenderState(renderStates_, descriptor, Compositing::over, options_->colorPixelFormat);
}

std::shared_ptr<gpu::RenderPipelineState>
PipelineStates::renderPipelineStateReadingDestination(const RenderDescriptor& descriptor) {
    return cachedRenderState(destinationReadingStates_, descriptor, Compositing::readingDestination,
                             options_->colorPixelFormat);
}

std::shared_ptr<gpu::RenderPipelineState>
PipelineStates::renderPipelineStateBehind(const RenderDescriptor& descriptor) {
    return cachedRenderState(behindStates_, descriptor, Compositing::behind, options_->colorPixelFormat);
}

std::shared_ptr<gpu::RenderPipelineState>
PipelineStates::renderPipelineStateStoring(const RenderDescriptor& descriptor, gpu::PixelFormat format) {
    // Keeps one cache per pixel format. operator[] creates an empty cache the first time a format
    // is seen.
    return cachedRenderState(storingStates_[format], descriptor, Compositing::storing, format);
}

std::shared_ptr<gpu::RenderPipelineState>
PipelineStates::cachedRenderState(RenderCache& cache, const RenderDescriptor& descriptor,
                                  Compositing compositing, gpu::PixelFormat format) {
    if (auto it = cache.find(descriptor); it != cache.end()) {
        return it->second;
    }
    gpu::RenderPipelineDescriptor pipeline;
    pipeline.vertexFunction = library_->function(descriptor.vertexFunction);
    pipeline.fragmentFunction = library_->function(descriptor.fragmentFunction);
    // A missing sampleCount takes options_->sampleCount at build time. For example, an absent
    // count with options at 4 builds with 4.
    pipeline.rasterSampleCount = static_cast<size_t>(descriptor.sampleCount.value_or(options_->sampleCount));
    const bool readsDestination = compositing == Compositing::readingDestination;
    const bool behind = compositing == Compositing::behind;
    auto& color = pipeline.colorAttachments[0];
    color.pixelFormat = format;
    // Blending is on for over and behind, and off for readingDestination (the fragment function
    // composites) and for storing.
    color.isBlendingEnabled = !readsDestination && compositing != Compositing::storing;
    color.rgbBlendOperation = gpu::BlendOperation::add;
    color.alphaBlendOperation = gpu::BlendOperation::add;
    // Over gives out = src + dst*(1 - srcA). Behind gives out = src*(1 - dstA) + dst, so where dst
    // alpha is 1 the source adds nothing. The same factors apply to RGB and alpha.
    const auto sourceFactor = behind ? gpu::BlendFactor::oneMinusDestinationAlpha : gpu::BlendFactor::one;
    const auto destinationFactor = behind ? gpu::BlendFactor::one : gpu::BlendFactor::oneMinusSourceAlpha;
    color.sourceRGBBlendFactor = sourceFactor;
    color.sourceAlphaBlendFactor = sourceFactor;
    color.destinationRGBBlendFactor = destinationFactor;
    color.destinationAlphaBlendFactor = destinationFactor;
    pipeline.readsDestination = readsDestination;
    // The engine's vertex record: position, texture position and colour interleaved in 32 bytes.
    auto& attributes = pipeline.vertexDescriptor.attributes;
    // Buffer 0 holds float2 position at offset 0, float2 at 8 and float4 at 16. These sizes add up
    // to the 32-byte stride below.
    attributes[0] = {gpu::VertexFormat::float2, 0, 0};
    attributes[1] = {gpu::VertexFormat::float2, 8, 0};
    attributes[2] = {gpu::VertexFormat::float4, 16, 0};
    pipeline.vertexDescriptor.layouts[0] = {32, gpu::VertexStepFunction::perVertex, 1};
    // Example label: "vertex_default+fragment_texture".
    pipeline.label = descriptor.vertexFunction + "+" + descriptor.fragmentFunction;

    // Counted before the device call, so failed builds count too.
    ++renderBuilds_;
    auto state = device_->makeRenderPipelineState(pipeline);
    // A null state is not cached, so the next request rebuilds it and raises the count again.
    if (state) {
        cache.emplace(descriptor, state);
    }
    return state;
}

std::shared_ptr<gpu::ComputePipelineState>
PipelineStates::computePipelineState(const ComputeDescriptor& descriptor) {
    if (auto it = computeStates_.find(descriptor); it != computeStates_.end()) {
        return it->second;
    }
    // Resolving the function first means an unknown name ends the process before anything is
    // counted.
    auto function = library_->function(descriptor.computeFunction);
    ++computeBuilds_;
    auto state = device_->makeComputePipelineState(function);
    if (state) {
        computeStates_.emplace(descriptor, state);
    }
    return state;
}
