/*
 * Builds a rounded 240 × 32 switch in code: a sliding selector behind two buttons, with taps
 * reported to a weakly held delegate. A tap runs onRatios or onTemplates, then tapped, which moves
 * the selector, records selectedIndex and notifies the delegate. layoutSubviews splits the width
 * between the buttons and snaps the selector to the selected one.
 */
#include "ImageSources/CropSegmentView.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<CropSegmentView> CropSegmentView::loadFromNib() {
    auto segment = std::shared_ptr<CropSegmentView>(new CropSegmentView());
    segment->setFrame(ui::Rect(0, 0, 240, 32));
    segment->setBackgroundColor(ui::Color::rgba(0.13, 0.13, 0.14));
    segment->setCornerRadius(16);
    auto selector = std::make_shared<ui::View>(ui::Rect(0, 0, 120, 32));
    selector->setBackgroundColor(ui::Color::rgba(0.24, 0.24, 0.27));
    segment->addSubview(selector);
    // Each button is added as a subview and appended to buttons, so buttons holds ratios at 0 and
    // templates at 1, the order layoutSubviews places them in.
    auto makeButton = [&](const std::string& title, void (CropSegmentView::*action)(ui::Control&)) {
        auto button = ui::Button::make(ui::ButtonType::custom);
        button->setTitle(title);
        button->titleLabel()->setFont(ui::Font::boldSystemFont(14));
        button->addTarget<CropSegmentView, ui::Control>(segment, action, ui::ControlEvent::touchUpInside);
        segment->addSubview(button);
        segment->buttons.push_back(button);
        return button;
    };
    segment->selectorView = selector;
    segment->ratiosButton =
        makeButton(foundation::localized("Ratios", "crop ratios segment"), &CropSegmentView::onRatios);
    segment->templatesButton = makeButton(foundation::localized("Templates", "crop templates segment"),
                                          &CropSegmentView::onTemplates);
    return segment;
}

void CropSegmentView::layoutSubviews() {
    View::layoutSubviews();
    const auto size = bounds().size;
    const double half = size.width / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setFrame(ui::Rect(half * static_cast<double>(i), 0, half, size.height));
    // selectedIndex 0 means the ratios button and any other value the templates one. A selector
    // that is animating is left alone so a layout pass does not cut its slide short.
    if (auto selector = selectorView.lock(); selector && selectedIndex >= 0) {
        auto button = selectedIndex == 0 ? ratiosButton.lock() : templatesButton.lock();
        if (button && !selector->hasAnimations())
            selector->setFrame(button->frame());
    }
}

void CropSegmentView::onRatios(ui::Control&) {
    tapped(ratiosButton.lock(), 0);
}

void CropSegmentView::onTemplates(ui::Control&) {
    // The templates report 2, and the delegate treats any value other than 0 as the templates
    // list.
    tapped(templatesButton.lock(), 2);
}

void CropSegmentView::tapped(const std::shared_ptr<ui::Button>& button, int index) {
    highlight(button);
    // The index is set before the delegate is told, so a layout pass it triggers keeps the
    // selector behind this button.
    selectedIndex = index;
    if (auto d = delegate.lock())
        d->segmentChanged(index);
}

void CropSegmentView::highlight(const std::shared_ptr<ui::Button>& button) {
    style(button, 0.1);
}

void CropSegmentView::select(int, bool animated) {
    selectedIndex = 0;
    // Styles the switch without telling the delegate; a zero duration applies the change at once.
    style(ratiosButton.lock(), animated ? 0.1 : 0);
}

void CropSegmentView::style(const std::shared_ptr<ui::Button>& button, double duration) {
    auto selector = selectorView.lock();
    if (!button || !selector)
        return;
    // A radius of half the height makes the selector a pill.
    selector->setCornerRadius(selector->bounds().size.height / 2);
    auto changes = [this, button, selector] {
        for (const auto& each : buttons)
            each->setTitleColor(each == button ? ui::Color::white() : ui::Color::white(0.82, 1));
        auto frame = selector->frame();
        frame.size.width = button->frame().size.width;
        selector->setFrame(frame);
        selector->setCenter(button->center());
    };
    if (duration > 0)
        ui::View::animate(duration, changes);
    else
        changes();
}
