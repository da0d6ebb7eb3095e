#pragma once

#include "QVMetalCanvas/KRFilter.h"
#include "QVMetalCanvas/KRMath.h"

#include <memory>

namespace quorbel::gpu {
class Buffer;
}

// A filter with one Float parameter at buffer index 0. Every write of `value` marks a pending change.
class KRValueFilter : public KRFilter {
public:
    KRValueFilter(KRContext* context, const char* kernel);
    float value() const { return value_; }
    void setValue(float value);
    void setParameters(quorbel::gpu::ComputeCommandEncoder& encoder) override;

private:
    float value_ = 0;
};

class BrightnessFilter : public KRValueFilter {
public:
    explicit BrightnessFilter(KRContext* context) : KRValueFilter(context, "compute_brightness") {}
};

class ContrastFilter : public KRValueFilter {
public:
    explicit ContrastFilter(KRContext* context) : KRValueFilter(context, "compute_contrast") {}
};

class HueFilter : public KRValueFilter {
public:
    explicit HueFilter(KRContext* context) : KRValueFilter(context, "compute_hue") {}
};

class SaturationFilter : public KRValueFilter {
public:
    explicit SaturationFilter(KRContext* context) : KRValueFilter(context, "compute_saturation") {}
};

// Brightness, contrast, saturation and hue in one pass. The 16 bytes of `values` are passed inline with
// each pass, so a write never changes what a pass still in flight reads.
class ColorAdjustmentsFilter : public KRFilter {
public:
    struct Values {
        float brightness = 0.5f;
        float contrast = 0.5f;
        float saturation = 0.5f;
        float hue = 0.0f;
    };
    static_assert(sizeof(Values) == 16);

    explicit ColorAdjustmentsFilter(KRContext* context);

    Values values;
    std::shared_ptr<quorbel::gpu::Buffer> valuesBuffer;

    float saturation() const { return values.saturation; }
    void setSaturation(float value);
    float contrast() const { return values.contrast; }
    void setContrast(float value);
    float brightness() const { return values.brightness; }
    void setBrightness(float value);
    float hue() const { return values.hue; }
    void setHue(float value);

    void setParameters(quorbel::gpu::ComputeCommandEncoder& encoder) override;

protected:
    bool hasParameters() const override { return valuesBuffer != nullptr; }
};

// Fills texture 0 with `color`.
class FillFilter : public KRFilter {
public:
    explicit FillFilter(KRContext* context);

    float4 color{1, 1, 1, 1};

    void setParameters(quorbel::gpu::ComputeCommandEncoder& encoder) override;
    bool fill(quorbel::gpu::ComputeCommandEncoder& encoder,
              const std::shared_ptr<quorbel::gpu::Texture>& texture, float4 color);
};

// Texture 0 (the stroke) over texture 1 (the base) weighted by `alpha`, into texture 2.
class MergeFilter : public KRFilter {
public:
    explicit MergeFilter(KRContext* context);

    std::shared_ptr<quorbel::gpu::Texture> input2;

    float alpha() const { return alpha_; }
    void setAlpha(float alpha);

    void setParameters(quorbel::gpu::ComputeCommandEncoder& encoder) override;
    void setTextures(quorbel::gpu::ComputeCommandEncoder& encoder) override;
    // Switches the kernel to "compute_merge2" for good, then runs one pass.
    bool merge(quorbel::gpu::ComputeCommandEncoder& encoder,
               const std::shared_ptr<quorbel::gpu::Texture>& input,
               const std::shared_ptr<quorbel::gpu::Texture>& input2,
               const std::shared_ptr<quorbel::gpu::Texture>& output, float alpha);

private:
    float alpha_ = 0;
};
