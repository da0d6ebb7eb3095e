/*
 * An image view draws its image into a rectangle that contentRect derives from the content mode,
 * the presentation bounds and the image's point size, tinted with the tint colour when template
 * drawing is on. Changing the image invalidates both the intrinsic size (the image's own size) and
 * the drawing, while the template flag affects only the drawing.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/assets/ImageAssets.h"

namespace quorbel::ui {

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const graphics::Image> image) : ImageView(Rect{}) {
    setImage(std::move(image));
    // The frame is sized only after setImage has stored the image in image_; with a null image the
    // frame stays empty.
    if (image_)
        setFrame({0, 0, image_->size().width, image_->size().height});
}

void ImageView::setImage(std::shared_ptr<const graphics::Image> image) {
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setImageInItsRenderingMode(std::shared_ptr<const graphics::Image> image) {
    // The template flag comes from the asset's own setting and replaces any value set earlier
    // through setRendersAsTemplate.
    template_ = ImageAssets::isTemplate(image);
    setImage(std::move(image));
}

void ImageView::setRendersAsTemplate(bool value) {
    template_ = value;
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const {
    if (!image_)
        return {noIntrinsicMetric, noIntrinsicMetric};
    return {image_->size().width, image_->size().height};
}

Rect ImageView::contentRect(ContentMode mode, const Rect& b, Size s) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    switch (mode) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
        return b;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        // A zero or negative image dimension would divide by zero below, so such an image simply
        // fills the bounds.
        if (s.width <= 0 || s.height <= 0)
            return b;
        double fx = w / s.width, fy = h / s.height;
        // Fit takes the smaller factor so the whole image shows, and fill takes the larger so no
        // gap remains. For example, a 200×100 image in 100×100 bounds gives fx 0.5 and fy 1: fit
        // yields 100×50 at a y offset of 25, and fill yields 200×100 at an x offset of -50.
        double f = mode == ContentMode::scaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        double sw = s.width * f, sh = s.height * f;
        return {x + (w - sw) / 2, y + (h - sh) / 2, sw, sh};
    }
    case ContentMode::center:
        // Unscaled modes keep the image's size, so an image larger than the bounds lands partly
        // outside them (negative offsets).
        return {x + (w - s.width) / 2, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::top:
        return {x + (w - s.width) / 2, y, s.width, s.height};
    case ContentMode::bottom:
        return {x + (w - s.width) / 2, y + h - s.height, s.width, s.height};
    case ContentMode::left:
        return {x, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::right:
        return {x + w - s.width, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::topLeft:
        return {x, y, s.width, s.height};
    case ContentMode::topRight:
        return {x + w - s.width, y, s.width, s.height};
    case ContentMode::bottomLeft:
        return {x, y + h - s.height, s.width, s.height};
    case ContentMode::bottomRight:
        return {x + w - s.width, y + h - s.height, s.width, s.height};
    }
    // Reached only for a mode value outside the cases listed above.
    return b;
}

void ImageView::drawContent(Canvas& canvas) const {
    if (!image_)
        return;
    Rect b = presentationBounds();
    auto size = image_->size();
    Rect dest = contentRect(contentMode(), b, {size.width, size.height});
    // A non-template image gets no tint and draws in its own colours.
    std::optional<Color> tint;
    if (template_)
        tint = tintColor();
    canvas.drawImage(image_, dest, tint);
}

} // namespace quorbel::ui
