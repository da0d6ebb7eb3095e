#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace quorbel::gpu {
class Texture;
}
namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

// Raw values as the phone toolkit's.
enum class BlurEffectStyle : int { extraLight = 0, light = 1, dark = 2, regular = 4, prominent = 5 };

// A blur of what lies behind a view, with a tint of its style.
struct BlurEffect {
    BlurEffectStyle style = BlurEffectStyle::regular;
    static BlurEffect make(BlurEffectStyle style) { return {style}; }
    // Standard deviation of the blur, in points.
    double radius() const { return 10; }
    Color tint() const;
};

// Shows a Gaussian blur of everything drawn behind it (the views before it in drawing order), tinted by the
// effect's style, with its own subviews in contentView on top. The backdrop is rendered again whenever the
// views behind it changed (their geometry, looks, label texts, images, or a running Metal view) and blurred
// on the GPU; without the kernel in the program the blur runs on the CPU. It clips to its bounds.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(std::optional<BlurEffect> effect = BlurEffect{});

    std::optional<BlurEffect> effect() const { return effect_; }
    void setEffect(std::optional<BlurEffect> effect);
    std::shared_ptr<View> contentView() const;
    void didMoveToSuperview() override { (void)contentView(); }
    void layoutSubviews() override;

    // How many times the backdrop was rendered (tests and benchmarks).
    std::uint64_t backdropRenders() const { return backdropRenders_; }
    bool usesGpuBlur() const;

protected:
    void drawContent(Canvas& canvas) const override;

private:
    struct Backdrop;
    bool captureBackdrop() const;
    std::uint64_t signatureBehind() const;

    std::optional<BlurEffect> effect_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Backdrop> backdrop_;
    mutable std::uint64_t backdropRenders_ = 0;
};

} // namespace quorbel::ui
