/*
 * Lays out the menu's buttons in a horizontally scrolling row and attaches pop-up panels to the
 * editor. viewDidLoad pins a scroll view and its content view to the root, then reloadButtons
 * creates one MenuButton per descriptor from buttons() and chains them with 12-point gaps.
 * viewDidLayoutSubviews centres a row shorter than the screen by setting content insets.
 * presentPanel adds a panel controller as a child of the editor host, sized to cover it and
 * anchored to a button.
 */
#include "Editor/Menu/MenuScrollViewController.h"

#include "Editor/Menu/AnchorableViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel::ui;

namespace {
// Activates the visual-format constraints for the given view map, with no options or metrics.
void pin(const std::string& format, const std::map<std::string, LayoutItem*>& views) {
    LayoutConstraint::activate(
        LayoutConstraint::constraintsWithVisualFormat(format, LayoutFormatOptions::none, {}, views));
}
} // namespace

bool MenuScrollViewController::ScrollView::touchesShouldCancel(View* view) {
    // Touches on any control are cancelled in favour of scrolling, so a drag that starts on a
    // button still scrolls the row.
    if (dynamic_cast<Control*>(view))
        return true;
    return quorbel::ui::ScrollView::touchesShouldCancel(view);
}

void MenuScrollViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    scrollView = std::make_shared<ScrollView>();
    scrollView->setClipsToBounds(false);
    scrollView->delaysContentTouches = true;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(scrollView);
    pin("H:|[v]|", {{"v", scrollView.get()}});
    pin("V:|[v]|", {{"v", scrollView.get()}});

    contentView = std::make_shared<View>();
    contentView->setBackgroundColor(Color::clear());
    contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    scrollView->addSubview(contentView);
    pin("H:|[v]|", {{"v", contentView.get()}});
    pin("V:|[v]|", {{"v", contentView.get()}});
    // Matching the root's height keeps the row from scrolling vertically. The width matches the
    // root only at low priority, so the buttons' pinned widths and gaps win, and a longer row
    // widens the content and scrolls.
    contentView->heightAnchor().constraintEqualTo(root->heightAnchor())->setActive(true);
    auto width = contentView->widthAnchor().constraintEqualTo(root->widthAnchor());
    width->setPriority(LayoutPriorityDefaultLow);
    width->setActive(true);

    reloadButtons();
    root->layoutIfNeeded();
}

void MenuScrollViewController::reloadButtons() {
    auto descriptors = buttons();
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        auto button = MenuButton::loadFromNib();
        button->configure(descriptors[i]);
        button->addTarget(std::static_pointer_cast<MenuScrollViewController>(shared_from_this()),
                          &MenuScrollViewController::onButtonTap, ControlEvent::touchUpInside);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView->addSubview(button);
        pin("V:|[v]|", {{"v", button.get()}});
        // The first button pins to the leading edge, and each later one sits 12 points after the
        // one before.
        if (menuButtons.empty())
            pin("H:|[v]", {{"v", button.get()}});
        else
            pin("H:[vprev]-12-[v]", {{"v", button.get()}, {"vprev", menuButtons.back().get()}});
        // The last button pins to the trailing edge, so the content width is the sum of button
        // widths and gaps: 5 buttons give 5 × 60 + 4 × 12 = 348.
        if (i + 1 == buttons().size())
            pin("H:[v]|", {{"v", button.get()}});
        menuButtons.push_back(button);
    }
}

// Empty: at this level a button tap has no effect.
void MenuScrollViewController::onButtonTap(MenuButton&) {}

double MenuScrollViewController::centringInset(double scrollWidth, double contentWidth) {
    // A 375-wide scroll view with 348 points of content gets 13.5 on each side; content as wide as
    // the scroll view or wider gets 0 and scrolls normally.
    return contentWidth < scrollWidth ? (scrollWidth - contentWidth) / 2 : 0;
}

void MenuScrollViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // Does nothing until viewDidLoad has created both views.
    if (!scrollView || !contentView)
        return;
    double inset = centringInset(scrollView->frame().width(), contentView->frame().width());
    scrollView->setContentInset({0, inset, 0, inset});
}

std::shared_ptr<MenuButton> MenuScrollViewController::buttonWithCaption(const std::string& caption) const {
    for (const auto& button : menuButtons) {
        auto label = button->bottomLabel();
        if (label && label->text() == caption)
            return button;
    }
    return nullptr;
}

bool MenuScrollViewController::presentPanel(const std::shared_ptr<AnchorableViewController>& panel,
                                            const std::shared_ptr<MenuButton>& anchor) {
    auto host = editorViewController.lock();
    // Without an editor host, nothing is attached and false is returned.
    if (!host)
        return false;
    panel->anchorButton = anchor;
    // The child-containment steps run in this order: willMove, addChild, add the view, then
    // didMove.
    panel->willMove(host);
    host->addChild(panel);
    // The panel's root view is sized to the host's bounds, the whole area its cover-tap recogniser
    // listens on.
    panel->view()->setFrame(host->view()->bounds());
    host->view()->addSubview(panel->view());
    panel->didMove(host);
    return true;
}
