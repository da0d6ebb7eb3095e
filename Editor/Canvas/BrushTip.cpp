/*
 * Computes the brush geometry that both painting tools share. diameter turns the size slider into
 * points. side converts points into generator pixels using the target's zoom, the screen scale and
 * the delegate's brush scale. makeImage rasterises the disc, spacing derives the stamp step from
 * the resulting image, and stampsTowards lays stamps along each movement at that step.
 */
#include "Editor/Canvas/BrushTip.h"

#include "Editor/Canvas/LayerEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/DeviceIdiom.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace graphics = quorbel::graphics;
namespace ui = quorbel::ui;

namespace brushtip {

namespace {

// Below this a spacing would let a movement queue an unbounded number of stamps.
constexpr float kMinimumSpacing = 0.1f;

} // namespace

float diameter(float size, float padBrushAddition) {
    const float base = padBrushAddition + 200.0f;
    const float scaled = size * base;
    // For example, size 0.5 on a pad gives 0.5 × 300 + 0.5 = 150.5 points.
    return scaled + 0.5f;
}

float padBrushAddition() {
    return ui::DeviceIdiom::current() == ui::UserInterfaceIdiom::pad ? 100.0f : 0.0f;
}

int side(const LayerEditController& tool, double diameter) {
    float scale = 1;
    if (auto delegate = tool.delegate()) {
        scale = delegate->brushScale();
    }
    scale *= kGeneratorScale;
    double zoom = 1;
    if (auto target = tool.target()) {
        // The zoom is the length of the transform's first row (a, c), which is the scale of a
        // rotated and uniformly scaled matrix.
        const auto& m = target->anchoredTransform();
        zoom = std::sqrt(static_cast<double>(m.columns[0].x) * m.columns[0].x +
                         static_cast<double>(m.columns[1].x) * m.columns[1].x);
    }
    // A degenerate or non-finite transform counts as zoom 1, which avoids dividing by zero or
    // propagating NaN.
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        zoom = 1;
    }
    const double points = std::round(diameter / zoom);
    // For example, 150.5 points at zoom 2 round to 75. On a 2× screen with brush scale 1 and
    // generator scale 0.5, that comes to 75 pixels.
    const double pixels = points * ui::Screen::main().nativeScale() * static_cast<double>(scale);
    if (!std::isfinite(pixels) || pixels < 1) {
        return 1;
    }
    // The result is rounded up, then capped at the largest image side.
    return static_cast<int>(std::min(std::ceil(pixels), static_cast<double>(graphics::Image::maxSide)));
}

std::shared_ptr<KRImage> makeImage(KRContext* context, int side, std::uint8_t grey, float feather,
                                   graphics::SoftDiscExtent extent) {
    if (!context) {
        return nullptr;
    }
    auto disc = graphics::softDisc(side, grey, feather, extent);
    if (!disc) {
        disc = graphics::filledDisc(std::max(side, 1), grey);
    }
    return KRImage::make(context, disc, quorbel::gpu::TextureUsage::unknown, true, false);
}

float spacing(const KRImage* brush) {
    float width = 0;
    if (brush) {
        // The texture's pixel width is preferred; a brush without a texture falls back to its
        // size.
        width = brush->texture ? static_cast<float>(brush->texture->width()) : brush->size.x;
    }
    const float tenth = width / 10.0f;
    // For example, a 75-pixel brush stamps every 7.5 pixels. A width under 1 pixel, or NaN, uses
    // 0.1.
    return std::isfinite(tenth) && tenth > kMinimumSpacing ? tenth : kMinimumSpacing;
}

std::vector<float2> stampsTowards(float2& previous, float2 point, float spacing) {
    std::vector<float2> stamps;
    const float dx = point.x - previous.x;
    const float dy = point.y - previous.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated comparisons also reject a NaN spacing or length.
    if (!(spacing > 0) || !(length >= spacing)) {
        return stamps;
    }
    // The count is truncated. A movement of 20 at spacing 7.5 makes 2 stamps and advances previous
    // by 15, so 5 carries over to the next movement.
    const auto count = static_cast<size_t>(length / spacing);
    const float2 direction{dx / length, dy / length};
    stamps.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        previous = float2{previous.x + spacing * direction.x, previous.y + spacing * direction.y};
        stamps.push_back(previous);
    }
    return stamps;
}

} // namespace brushtip
