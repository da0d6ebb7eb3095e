/*
 * Compute filters that hand their parameters to the kernel at buffer index 0 through setParameters
 * when a KRFilter pass is encoded. Each constructor picks its kernel by naming the pipeline
 * descriptor's compute function. Setters store a value and set pendingChanges. The fill and merge
 * helpers assign their textures first and then call encode directly.
 */
#include "QVMetalCanvas/Filters.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/Device.h"

namespace gpu = quorbel::gpu;

KRValueFilter::KRValueFilter(KRContext* context, const char* kernel) : KRFilter(context) {
    pipelineDescriptor.computeFunction = kernel;
}

void KRValueFilter::setValue(float value) {
    value_ = value;
    pendingChanges = true;
}

void KRValueFilter::setParameters(gpu::ComputeCommandEncoder& encoder) {
    // setBytes copies the value into the command when the pass is encoded, so a later setValue
    // cannot alter a pass already encoded.
    encoder.setBytes(&value_, sizeof(value_), 0);
}

ColorAdjustmentsFilter::ColorAdjustmentsFilter(KRContext* context) : KRFilter(context) {
    // The buffer is made from the initial values, but passes read `values` inline through
    // setParameters; its presence is what hasParameters reports.
    valuesBuffer = context->device->makeBuffer(&values, sizeof(Values), 0);
    pipelineDescriptor.computeFunction = "compute_color_adjustments";
}

void ColorAdjustmentsFilter::setSaturation(float value) {
    values.saturation = value;
    pendingChanges = true;
}

void ColorAdjustmentsFilter::setContrast(float value) {
    values.contrast = value;
    pendingChanges = true;
}

void ColorAdjustmentsFilter::setBrightness(float value) {
    values.brightness = value;
    pendingChanges = true;
}

void ColorAdjustmentsFilter::setHue(float value) {
    values.hue = value;
    pendingChanges = true;
}

void ColorAdjustmentsFilter::setParameters(gpu::ComputeCommandEncoder& encoder) {
    // All 16 bytes go to index 0 in the struct's field order: brightness, contrast, saturation,
    // hue.
    encoder.setBytes(&values, sizeof(Values), 0);
}

FillFilter::FillFilter(KRContext* context) : KRFilter(context) {
    pipelineDescriptor.computeFunction = "compute_fill";
}

void FillFilter::setParameters(gpu::ComputeCommandEncoder& encoder) {
    encoder.setBytes(&color, sizeof(color), 0);
}

bool FillFilter::fill(gpu::ComputeCommandEncoder& encoder, const std::shared_ptr<gpu::Texture>& texture,
                      float4 fillColor) {
    // color and input are set before makeOutput and encode run; the new color also stays for later
    // plain passes.
    color = fillColor;
    input = texture;
    makeOutput();
    return encode(encoder);
}

MergeFilter::MergeFilter(KRContext* context) : KRFilter(context) {
    pipelineDescriptor.computeFunction = "compute_merge";
}

void MergeFilter::setAlpha(float alpha) {
    alpha_ = alpha;
    pendingChanges = true;
}

void MergeFilter::setParameters(gpu::ComputeCommandEncoder& encoder) {
    encoder.setBytes(&alpha_, sizeof(alpha_), 0);
}

void MergeFilter::setTextures(gpu::ComputeCommandEncoder& encoder) {
    // Binds stroke, base and target at indices 0, 1 and 2, replacing the base binding so that a
    // second input can be passed.
    encoder.setTexture(input, 0);
    encoder.setTexture(input2, 1);
    encoder.setTexture(output, 2);
}

bool MergeFilter::merge(gpu::ComputeCommandEncoder& encoder, const std::shared_ptr<gpu::Texture>& stroke,
                        const std::shared_ptr<gpu::Texture>& base,
                        const std::shared_ptr<gpu::Texture>& target, float alpha) {
    // The kernel name is rewritten on every call and stays that way for any later encode.
    pipelineDescriptor.computeFunction = "compute_merge2";
    input = stroke;
    input2 = base;
    output = target;
    // setAlpha also sets pendingChanges.
    setAlpha(alpha);
    return encode(encoder);
}
