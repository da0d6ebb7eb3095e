#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Control.h"

namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

class Label;
class ImageView;

// Raw values as the phone toolkit's.
enum class ButtonType : int {
    custom = 0,
    system = 1,
    detailDisclosure = 2,
    infoLight = 3,
    infoDark = 4,
    contactAdd = 5,
    close = 7
};

// A control with a title and an image per state. A state without its own value falls back to the
// selected, highlighted or disabled value it contains, then to normal. Template images draw in the tint
// colour. The image sits left of the title; together they are centred in the bounds less contentEdgeInsets,
// and imageEdgeInsets/titleEdgeInsets shift each of them.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::custom, Rect frame = {});
    static std::shared_ptr<Button> make(ButtonType type = ButtonType::custom) {
        return std::make_shared<Button>(type);
    }

    ButtonType buttonType() const { return type_; }
    bool ownsSingleTap() const override { return isEnabled(); }

    void setTitle(std::optional<std::string> title, unsigned state = ControlState::normal);
    std::optional<std::string> title(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = ControlState::normal);
    std::optional<Color> titleColor(unsigned state) const;
    void setImage(std::shared_ptr<const graphics::Image> image, unsigned state = ControlState::normal);
    std::shared_ptr<const graphics::Image> image(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<const graphics::Image> image,
                            unsigned state = ControlState::normal);
    std::shared_ptr<const graphics::Image> backgroundImage(unsigned state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return title(state()); }
    Color currentTitleColor() const;
    std::shared_ptr<const graphics::Image> currentImage() const { return image(state()); }

    std::shared_ptr<Label> titleLabel() const {
        attachParts();
        return titleLabel_;
    }
    std::shared_ptr<ImageView> imageView() const {
        attachParts();
        return imageView_;
    }

    EdgeInsets contentEdgeInsets;
    EdgeInsets imageEdgeInsets;
    EdgeInsets titleEdgeInsets;
    // Custom buttons darken their image while pressed; system buttons fade instead.
    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;
    void setInsetsNeedLayout() { setNeedsLayout(); }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void tintColorDidChange();
    void didMoveToSuperview() override { attachParts(); }

protected:
    void stateDidChange() override;
    void drawContent(Canvas& canvas) const override;

private:
    template <typename T> static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
    void updateContent();
    void attachParts() const;
    Size imageSize() const;
    Size titleSize() const;

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<const graphics::Image>> images_;
    std::map<unsigned, std::shared_ptr<const graphics::Image>> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

} // namespace quorbel::ui
