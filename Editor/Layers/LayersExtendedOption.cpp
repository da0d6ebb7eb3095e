/*
 * Builds a layer pop-up row in code: an icon and a title in dark grey, both with interaction off
 * so touches reach the row control itself. awakeFromNib then gives the row its rounded white look.
 * setHighlighted greys the background and fades the contents while the row is pressed.
 * layoutSubviews places a 26-point icon centred at y 10 and an 18-point title across the full
 * width at y 40.
 */
#include "Editor/Layers/LayersExtendedOption.h"

#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

std::shared_ptr<LayersExtendedOption> LayersExtendedOption::loadFromNib() {
    std::shared_ptr<LayersExtendedOption> row(new LayersExtendedOption());
    auto icon = std::make_shared<ImageView>();
    icon->setContentMode(ContentMode::scaleAspectFit);
    icon->setTintColor(Color::white(0.13));
    icon->setUserInteractionEnabled(false);
    auto title = std::make_shared<Label>();
    title->setFont(Font::systemFont(11));
    title->setTextColor(Color::white(0.13));
    title->setTextAlignment(TextAlignment::center);
    title->setUserInteractionEnabled(false);
    row->addSubview(icon);
    row->addSubview(title);
    // The row keeps only weak references; the subviews it added hold the icon and title.
    row->imageView_ = icon;
    row->titleView_ = title;
    row->awakeFromNib();
    return row;
}

void LayersExtendedOption::awakeFromNib() {
    setClipsToBounds(true);
    setCornerRadius(4);
    setBackgroundColor(Color::white());
}

void LayersExtendedOption::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // Pressed rows turn 246/255 grey with contents at 70% opacity, and go back to white at full
    // opacity on release.
    setBackgroundColor(highlighted ? Color::white(246.0 / 255.0) : Color::white());
    double alpha = highlighted ? 0.7 : 1.0;
    if (auto icon = imageView())
        icon->setAlpha(alpha);
    if (auto title = titleView())
        title->setAlpha(alpha);
}

void LayersExtendedOption::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    if (auto icon = imageView())
        icon->setFrame({(b.width() - 26) / 2, 10, 26, 26});
    if (auto title = titleView())
        title->setFrame({0, 40, b.width(), 18});
}
