/*
 * Builds the three segment buttons in code, lays them out as equal-width columns and moves a dark
 * rounded selector behind the chosen one. loadFromNib creates the buttons and then calls
 * awakeFromNib, which adds the selector underneath and fills `buttons`. layoutSubviews and
 * updateLook both depend on that order. A tap only forwards its index to the delegate through
 * tell; the highlight changes only when select is called.
 */
#include "Editor/Menu/MenuSegmentView.h"

#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

std::shared_ptr<MenuSegmentView> MenuSegmentView::loadFromNib() {
    std::shared_ptr<MenuSegmentView> segment(new MenuSegmentView());
    auto make = [&](const char* title, void (MenuSegmentView::*action)(Button&)) {
        auto button = Button::make(ButtonType::custom);
        button->setTitle(title);
        button->setTitleColor(Color::white(0.82));
        button->titleLabel()->setFont(Font::boldSystemFont(14));
        button->addTarget(segment, action, ControlEvent::touchUpInside);
        segment->addSubview(button);
        return button;
    };
    auto animate = make("Animate", &MenuSegmentView::onAnimate);
    auto mix = make("Mix", &MenuSegmentView::onMix);
    auto adjust = make("Adjust", &MenuSegmentView::onAdjust);
    segment->animateButton = animate;
    segment->mixButton = mix;
    segment->adjustButton = adjust;
    segment->awakeFromNib();
    return segment;
}

void MenuSegmentView::awakeFromNib() {
    selectorView = std::make_shared<View>();
    selectorView->setBackgroundColor(Color::white(0.13));
    selectorView->setUserInteractionEnabled(false);
    // Index 0 puts the selector beneath the buttons so their titles stay visible, and it takes no
    // touches so taps reach the buttons.
    insertSubview(selectorView, 0);
    buttons = {animateButton.lock(), mixButton.lock(), adjustButton.lock()};
}

void MenuSegmentView::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    // Each button gets an equal share: a 300-point-wide segment gives 100 points each, at x = 0,
    // 100 and 200.
    double width = b.width() / static_cast<double>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setFrame({width * static_cast<double>(i), 0, width, b.height()});
}

void MenuSegmentView::onAnimate(Button&) {
    tell(0);
}

void MenuSegmentView::onMix(Button&) {
    tell(1);
}

void MenuSegmentView::onAdjust(Button&) {
    tell(2);
}

void MenuSegmentView::tell(int index) {
    if (auto d = delegate.lock())
        d->menuSegmentDidSelect(index);
}

void MenuSegmentView::select(int index, bool animated) {
    // Any index other than 1 or 2 picks the animate button, but selectedIndex keeps the raw index.
    auto button = index == 2 ? adjustButton.lock() : index == 1 ? mixButton.lock() : animateButton.lock();
    selectedIndex = index;
    if (animated)
        View::animate(0.1, [this, button] { updateLook(button); });
    else
        updateLook(button);
}

void MenuSegmentView::updateLook(const std::shared_ptr<Button>& selected) {
    for (const auto& button : buttons)
        button->setTitleColor(button == selected ? Color::white() : Color::white(0.82));
    // With no selected button every title is dimmed and the selector stays where it is.
    if (!selected)
        return;
    Rect frame = selectorView->frame();
    // The size is set first and the centre second, so the selector matches the button exactly. A
    // radius of half its height makes a pill: height 36 gives radius 18.
    selectorView->setFrame({frame.origin, selected->frame().size});
    selectorView->setCenter(selected->center());
    selectorView->setCornerRadius(selected->frame().height() * 0.5);
    layoutIfNeeded();
}
