/*
 * Builds the editor's bottom bar in code and swaps the current tool menu inside its lower
 * container. loadView makes the bar, its top row (play button, segment container, layers button)
 * and its bottom area (menu container, empty-state label). viewDidLoad then puts the segment view
 * into that container, so it needs loadView to have run. selectMenu tears down the old child menu
 * before adding the new one, and the brush-preview methods create, resize and remove a circle over
 * the parent editor view. User actions are posted as application notifications rather than applied
 * here.
 */
#include "Editor/Menu/MenuViewController.h"

#include "Editor/Menu/AdjustMenuViewController.h"
#include "Editor/Menu/AnimateMenuViewController.h"
#include "Editor/Menu/BrushPreviewSize.h"
#include "Editor/Menu/EditorPanelHost.h"
#include "Editor/Menu/InterfaceIdiom.h"
#include "Editor/Menu/MixMenuViewController.h"
#include "Model/AppNotification.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

namespace {
// Activates the constraints of a visual-format string in which the view is named "v"; for example
// "H:|[v]|" pins it to both sides of its superview.
void pin(const std::string& format, View* v) {
    LayoutConstraint::activate(
        LayoutConstraint::constraintsWithVisualFormat(format, LayoutFormatOptions::none, {}, {{"v", v}}));
}

// Maps a menu kind to a new menu. Animate, and any value matching no case, falls through to the
// Animate menu.
std::shared_ptr<ToolMenuViewController> makeMenu(MenuBar::Menu menu) {
    switch (menu) {
    case MenuBar::Menu::mix:
        return MixMenuViewController::make();
    case MenuBar::Menu::adjustment:
        return AdjustMenuViewController::make();
    case MenuBar::Menu::animate:
        break;
    }
    return AnimateMenuViewController::make();
}
} // namespace

// isPad is read once, at construction, and is later passed to the brush-size rule.
MenuViewController::MenuViewController() : isPad(interfaceIdiomIsPad()) {}

void MenuViewController::loadView() {
    // The bar starts 375 wide and kBarHeight tall; its children are placed by constraints relative
    // to its edges.
    auto bar = std::make_shared<View>(Rect{0, 0, 375, kBarHeight});
    bar->setBackgroundColor(Color::white(0.07));
    setView(bar);
    makeTopRow();
    makeBottomArea();
}

void MenuViewController::makeTopRow() {
    auto bar = view();
    // The buttons' targets hold this controller, so shared_from_this needs it to be owned by a
    // shared_ptr, as make() provides.
    auto self = std::static_pointer_cast<MenuViewController>(shared_from_this());
    auto play = Button::make(ButtonType::custom);
    play->setImage(ImageAssets::named("icon-play"), ControlState::normal);
    // The selected state shows the pause icon; viewDidLoad selects the button, so the bar starts
    // out showing pause.
    play->setImage(ImageAssets::named("icon-pause"), ControlState::selected);
    play->setTintColor(Color::white());
    play->addTarget(self, &MenuViewController::onPlayPayse, ControlEvent::touchUpInside);
    auto layers = Button::make(ButtonType::custom);
    layers->setImage(ImageAssets::named("icon-layers-close"), ControlState::normal);
    layers->setTintColor(Color::white());
    layers->addTarget(self, &MenuViewController::onLayerButton, ControlEvent::touchUpInside);
    auto segment = std::make_shared<View>();
    segment->setBackgroundColor(Color::white(0.3));
    segment->setCornerRadius(18);
    // All three views are switched to constraint layout and share a top inset of 10.
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{play, layers, segment}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        bar->addSubview(v);
        v->topAnchor().constraintEqualTo(bar->topAnchor(), 10)->setActive(true);
    }
    play->leadingAnchor().constraintEqualTo(bar->leadingAnchor(), 12)->setActive(true);
    layers->trailingAnchor().constraintEqualTo(bar->trailingAnchor(), -12)->setActive(true);
    for (const auto& button : {play, layers}) {
        button->widthAnchor().constraintEqualToConstant(40)->setActive(true);
        button->heightAnchor().constraintEqualToConstant(40)->setActive(true);
    }
    segment->centerXAnchor().constraintEqualTo(bar->centerXAnchor())->setActive(true);
    // Full width where the bar has room; on a narrow bar it narrows and keeps clear of both buttons.
    auto fullWidth = segment->widthAnchor().constraintEqualToConstant(228);
    // At default-high priority the 228-point width yields to the required 4-point gaps. On a
    // 300-point bar, play ends at 52 and layers starts at 248, so the centred segment is held to
    // at most 188 wide.
    fullWidth->setPriority(LayoutPriorityDefaultHigh);
    fullWidth->setActive(true);
    segment->leadingAnchor().constraintGreaterThanOrEqualTo(play->trailingAnchor(), 4)->setActive(true);
    segment->trailingAnchor().constraintLessThanOrEqualTo(layers->leadingAnchor(), -4)->setActive(true);
    segment->heightAnchor().constraintEqualToConstant(36)->setActive(true);
    playPauseButton = play;
    layersButton = layers;
    menuSegmentContainer = segment;
}

void MenuViewController::makeBottomArea() {
    auto bar = view();
    auto container = std::make_shared<View>();
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addSubview(container);
    // The menu container fills the bar below the top row, from 60 points down to 8 above the
    // bottom, across the full width.
    container->topAnchor().constraintEqualTo(bar->topAnchor(), 60)->setActive(true);
    container->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -8)->setActive(true);
    pin("H:|[v]|", container.get());
    auto empty = std::make_shared<Label>();
    empty->setText("Select a visible layer to edit it");
    empty->setFont(Font::systemFont(14));
    empty->setTextColor(Color::white(0.6));
    empty->setTextAlignment(TextAlignment::center);
    empty->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The label is a sibling of the container rather than its child, so hiding the container does
    // not hide the label; both are centred on the same point.
    bar->addSubview(empty);
    empty->centerXAnchor().constraintEqualTo(container->centerXAnchor())->setActive(true);
    empty->centerYAnchor().constraintEqualTo(container->centerYAnchor())->setActive(true);
    bottomContainer = container;
    empyLabelView = empty;
}

void MenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The segment view can only be added once loadView has created its container. The container is
    // held weakly, so the bar's view hierarchy is what keeps it alive.
    menuSegment = MenuSegmentView::loadFromNib();
    menuSegment->delegate = std::static_pointer_cast<MenuViewController>(shared_from_this());
    auto container = menuSegmentContainer.lock();
    menuSegment->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(menuSegment);
    pin("H:|[v]|", menuSegment.get());
    pin("V:|[v]|", menuSegment.get());
    view()->layoutIfNeeded();
    // The bar starts in the playing state with the empty-state label hidden;
    // setEmpyLabelViewHidden shows the label later.
    playPauseButton.lock()->setSelected(true);
    empyLabelView.lock()->setHidden(true);
}

void MenuViewController::selectMenu(Menu menu, bool animated) {
    // The old menu leaves both the view and the controller hierarchies (willMove, remove view,
    // removeFromParent, didMove) before the new one is built.
    if (currentMenu) {
        currentMenu->willMove(nullptr);
        currentMenu->view()->removeFromSuperview();
        currentMenu->removeFromParent();
        currentMenu->didMove(nullptr);
    }
    auto self = std::static_pointer_cast<MenuViewController>(shared_from_this());
    auto next = makeMenu(menu);
    // Only the Animate and Mix menus get this controller as delegate, so only they can drive the
    // brush preview.
    if (menu != Menu::adjustment)
        next->delegate = self;
    currentMenu = next;
    selectedMenu = menu;
    auto host = parent();
    // Menus get the parent as their editor only when it is an EditorPanelHost; otherwise the
    // editor is null and their panels are not shown.
    next->editorViewController = dynamic_cast<EditorPanelHost*>(host.get()) ? host : nullptr;
    auto container = bottomContainer.lock();
    next->willMove(self);
    addChild(next);
    // The new menu's view fills the container and stretches with it through its autoresizing mask.
    next->view()->setFrame(container->bounds());
    next->view()->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    container->addSubview(next->view());
    next->didMove(self);
    // The segment receives the enum's integer value; select highlights Mix for 1, Adjust for 2 and
    // Animate for anything else.
    menuSegment->select(static_cast<int>(menu), animated);
}

// The kind comes from the actual type of currentMenu rather than from selectedMenu, so it is empty
// before any menu has been selected.
std::optional<MenuBar::Menu> MenuViewController::currentMenuKind() const {
    if (std::dynamic_pointer_cast<AnimateMenuViewController>(currentMenu))
        return Menu::animate;
    if (std::dynamic_pointer_cast<MixMenuViewController>(currentMenu))
        return Menu::mix;
    if (std::dynamic_pointer_cast<AdjustMenuViewController>(currentMenu))
        return Menu::adjustment;
    return std::nullopt;
}

void MenuViewController::setCurrentMenuModel(const std::shared_ptr<MenuViewModel>& model) {
    // The cast makes both model calls do nothing when no menu is set or the menu is not a
    // ToolMenuViewController.
    if (auto menu = std::dynamic_pointer_cast<ToolMenuViewController>(currentMenu))
        menu->model = model;
}

void MenuViewController::updateCurrentMenuButtons(const std::shared_ptr<MenuViewModel>& model) {
    if (auto menu = std::dynamic_pointer_cast<ToolMenuViewController>(currentMenu))
        menu->updateButtons(model);
}

void MenuViewController::setMenuSegmentContainerHidden(bool hidden) {
    // Each hidden setter does nothing once its weakly held view is gone.
    if (auto v = menuSegmentContainer.lock())
        v->setHidden(hidden);
}

void MenuViewController::setBottomContainerHidden(bool hidden) {
    if (auto v = bottomContainer.lock())
        v->setHidden(hidden);
}

void MenuViewController::setEmpyLabelViewHidden(bool hidden) {
    if (auto v = empyLabelView.lock())
        v->setHidden(hidden);
}

void MenuViewController::menuSegmentDidSelect(int index) {
    // The tapped index is only posted; the selector moves when selectMenu is called back.
    AppNotification::center()->post(AppNotification::UI::mainMenuSegment, std::any(index));
}

void MenuViewController::onPlayPayse(Button& sender) {
    // The toggle flips before posting, so the posted value is the new state: true means selected,
    // which shows the pause icon.
    sender.setSelected(!sender.isSelected());
    AppNotification::center()->post(AppNotification::UI::mainMenuPlayPause, std::any(sender.isSelected()));
}

void MenuViewController::onLayerButton(Button&) {
    // While the strip is shown, the button closes it directly; opening is only requested by
    // notification.
    if (visibleLayers)
        setLayersVisible(false, nullptr);
    else
        AppNotification::center()->post(AppNotification::UI::mainMenuLayers);
}

void MenuViewController::setLayersVisible(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) {
    visibleLayers = visible;
    if (auto button = layersButton.lock())
        button->setImage(ImageAssets::named(visible ? "icon-layers-open" : "icon-layers-close"),
                         ControlState::normal);
    // The delegate is captured weakly and called later on the main queue. The icon therefore
    // changes at once, the strip is shown or hidden afterwards, and nothing happens if the
    // delegate has gone by then.
    std::weak_ptr<MenuViewControllerDelegate> weakDelegate = delegate;
    quorbel::foundation::DispatchQueue::main()->async([weakDelegate, visible, viewModel] {
        if (auto d = weakDelegate.lock())
            d->showLayersMenu(visible, viewModel);
    });
}

std::shared_ptr<View> MenuViewController::editorView() const {
    auto host = parent();
    // Null when the parent is not an EditorPanelHost, which leaves the preview unattached.
    return dynamic_cast<EditorPanelHost*>(host.get()) ? host->view() : nullptr;
}

std::shared_ptr<View> MenuViewController::canvasContainer() const {
    auto host = parent();
    auto* editor = dynamic_cast<EditorPanelHost*>(host.get());
    return editor ? editor->canvasContainer() : nullptr;
}

void MenuViewController::showBrushPreview() {
    // The preview starts as a 100-point white square; updateBrushPreview then sets its real size
    // and rounds it into a circle.
    brushPreview = std::make_shared<View>(Rect{0, 0, 100, 100});
    brushPreview->setBackgroundColor(Color::white());
    brushPreview->setUserInteractionEnabled(false);
    if (auto editor = editorView()) {
        editor->addSubview(brushPreview);
        brushPreview->setTranslatesAutoresizingMaskIntoConstraints(false);
        brushPreview->setShadowColor(Color::black());
        brushPreview->setShadowOpacity(0.08);
        brushPreview->setShadowOffset({0, 0});
        brushPreview->setShadowRadius(10);
        brushPreview->centerXAnchor().constraintEqualTo(editor->centerXAnchor())->setActive(true);
        // The preview sits centred horizontally, 100 points above the editor's centre.
        brushPreview->centerYAnchor().constraintEqualTo(editor->centerYAnchor(), -100)->setActive(true);
        brushPreviewWidth = brushPreview->widthAnchor().constraintEqualToConstant(100);
        brushPreviewHeight = brushPreview->heightAnchor().constraintEqualToConstant(100);
        brushPreviewWidth->setActive(true);
        brushPreviewHeight->setActive(true);
        if (auto canvas = canvasContainer()) {
            auto t = canvas->transform();
            // The scale is set only here, while updateBrushPreview divides by the horizontal zoom
            // on each call. With zoom 2, a rule size of 60 gives a 30-point constraint that this
            // scale draws at 60 points.
            brushPreview->setTransform(AffineTransform::scale(horizontalZoom(t), verticalZoom(t)));
        }
    }
    updateBrushPreview();
}

void MenuViewController::updateBrushPreview() {
    if (!brushPreview)
        return;
    // Only Animate and Mix choose a preview menu; for Adjust or no menu it stays empty. The value
    // likewise stays empty when there is no model or no "brushSize" option.
    std::optional<BrushPreviewMenu> menu;
    if (std::dynamic_pointer_cast<AnimateMenuViewController>(currentMenu))
        menu = BrushPreviewMenu::animate;
    else if (std::dynamic_pointer_cast<MixMenuViewController>(currentMenu))
        menu = BrushPreviewMenu::mix;
    std::optional<float> value;
    auto tool = std::dynamic_pointer_cast<ToolMenuViewController>(currentMenu);
    if (auto option = tool && tool->model ? tool->model->option("brushSize") : nullptr)
        value = option->normalValue();
    double size = brushPreviewSize(menu, value, isPad);
    if (auto canvas = canvasContainer()) {
        double zoom = horizontalZoom(canvas->transform());
        // A zero zoom is skipped, to avoid dividing by zero, and leaves the size unchanged.
        if (zoom != 0)
            size /= zoom;
    }
    // When no editor view was found the constraints are null, so only the shadow and the corner
    // radius change.
    if (brushPreviewWidth)
        brushPreviewWidth->setConstant(size);
    if (brushPreviewHeight)
        brushPreviewHeight->setConstant(size);
    // A size of 80 gives a shadow radius of 4 and a corner radius of 40, which makes the square a
    // circle.
    brushPreview->setShadowRadius(size / 20);
    brushPreview->setCornerRadius(size * 0.5);
}

void MenuViewController::hideBrushPreview() {
    if (brushPreview)
        brushPreview->removeFromSuperview();
    // Clearing the pointer makes later updateBrushPreview calls return at once.
    brushPreview = nullptr;
}
