#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace quorbel::graphics {
class Image;
}
namespace quorbel::gpu {
class Texture;
}

namespace quorbel::ui {

class TextLayout;

// What a view draws as its content, in its bounds coordinates. The compositor places it with the view's
// transform, opacity and the clips of its ancestors.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual double scale() const = 0;
    virtual void fillRoundedRect(const Rect& rect, double cornerRadius, Color color) = 0;
    // `templateTint` draws the image's alpha in that colour (template rendering). `source` is the part of the
    // image in unit coordinates.
    virtual void drawImage(const std::shared_ptr<const graphics::Image>& image, const Rect& rect,
                           std::optional<Color> templateTint = std::nullopt, Rect source = {0, 0, 1, 1}) = 0;
    // A GPU texture with premultiplied colour (a Metal view's drawable).
    virtual void drawTexture(const std::shared_ptr<gpu::Texture>& texture, const Rect& rect) = 0;
    // Laid-out text with its top-left corner at `origin`.
    void drawText(const TextLayout& layout, Point origin, Color color) {
        drawText(layout, origin, color, Rect(-1e9, -1e9, 2e9, 2e9));
    }
    // The same, nothing of it outside `clip`: its lines outside are not even rasterised.
    virtual void drawText(const TextLayout& layout, Point origin, Color color, const Rect& clip) = 0;
};

} // namespace quorbel::ui
