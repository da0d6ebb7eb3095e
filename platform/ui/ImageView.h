#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

// Shows an image placed by the content mode. A template image draws its alpha in the tint colour.
class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(std::shared_ptr<const graphics::Image> image);

    std::shared_ptr<const graphics::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const graphics::Image> image);
    // Sets the image and draws it the way its asset says: in the tint colour when the asset is a template,
    // as its own colours otherwise.
    void setImageInItsRenderingMode(std::shared_ptr<const graphics::Image> image);
    bool rendersAsTemplate() const { return template_; }
    void setRendersAsTemplate(bool value);

    Size intrinsicContentSize() const override;

    // Where an image of `imageSize` points goes inside `bounds` for a content mode.
    static Rect contentRect(ContentMode mode, const Rect& bounds, Size imageSize);

protected:
    void drawContent(Canvas& canvas) const override;

private:
    std::shared_ptr<const graphics::Image> image_;
    bool template_ = false;
};

} // namespace quorbel::ui
