/*
 * Builds the export sheet in code and wires its controls. loadView lays out the backdrop, the
 * panel and the rate container from the screen bounds and stores them in outlets. viewDidLoad then
 * styles them, creates the tabs and the first set of duration chips, and attaches the save, pan
 * and tap handlers. A tap on a tab or chip either selects it (a tab rebuilds the chips for its
 * format) or, when the control is not allowed, raises an explanatory alert. exportFormat reads the
 * current selection back. Only the tabs vector holds views strongly; every other outlet is weak
 * and lives through the view tree.
 */
#include "Editor/Export/ExportViewController.h"

#include "Editor/Export/ExportRateViewController.h"
#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewControllerTransitionDelegate.h"
#include "Editor/Export/ExportViewLabelButton.h"
#include "platform/foundation/Localization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PassThroughView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;
using namespace quorbel::ui;
using foundation::localized;

namespace {

// Vertical layout, from the bottom up: a 34-pt strip, the 248-pt panel above it, the thumb 12 pt
// above the panel's top, and the rate container ending 8 pt above the thumb.
constexpr double kPanelHeight = 248;
constexpr double kBottomStripHeight = 34;
constexpr double kSideMargin = 16;
constexpr double kThumbAbovePanel = 12;
constexpr double kRateGapAboveThumb = 8;

// Rounded corners with clipping, so the tiles and chips inside are cut to the box's 8-pt corners.
std::shared_ptr<View> makeRoundedBox(const Rect& frame) {
    auto box = std::make_shared<View>(frame);
    box->setCornerRadius(8);
    box->setClipsToBounds(true);
    box->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    return box;
}

} // namespace

// The transition delegate is owned through defaultTransitionDelegate, so it lives as long as the
// sheet does.
ExportViewController::ExportViewController()
    : defaultTransitionDelegate(std::make_shared<ExportViewControllerTransitionDelegate>()),
      photoLibrary(photos::PhotoLibrary::shared()) {
    transitioningDelegate = defaultTransitionDelegate;
    modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
}

ExportViewController::~ExportViewController() = default;

// The constructor is protected, which std::make_shared cannot reach, so the shared_ptr is built
// from a plain new.
std::shared_ptr<ExportViewController> ExportViewController::make() {
    return std::shared_ptr<ExportViewController>(new ExportViewController());
}

// The order of addSubview sets the stacking: backdrop at the bottom, then thumb, panel and strip,
// and the rate container last so it lies over everything.
void ExportViewController::loadView() {
    const Rect bounds = Screen::main().bounds();
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::clear());
    root->setOpaque(false);
    root->addSubview(makeBackdrop(bounds));
    makePanel(*root, bounds);
    root->addSubview(makeRateContainer(bounds));
    setView(root);
}

std::shared_ptr<View> ExportViewController::makeBackdrop(const Rect& bounds) {
    auto blur = std::make_shared<VisualEffectView>(BlurEffect::make(BlurEffectStyle::dark));
    blur->setFrame(bounds);
    blur->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    blurView = blur;
    auto backdrop = std::make_shared<View>(bounds);
    backdrop->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    backdrop->addSubview(blur);
    return backdrop;
}

// The rate prompt's place: from the window's top down to just above the drag thumb, over everything else.
// The prompt sits at its bottom, and a card growing up out of an answer stays inside it, so inside the
// window and within reach of touches; outside the prompt's controls touches go through to the background.
std::shared_ptr<View> ExportViewController::makeRateContainer(const Rect& bounds) {
    // On an 844-pt-high screen: 844 − 34 − 248 − 12 − 8 = 542, so the container spans y 0–542, and
    // the thumb at 550 sits 8 pt below it.
    const double bottom =
        bounds.size.height - kBottomStripHeight - kPanelHeight - kThumbAbovePanel - kRateGapAboveThumb;
    auto rate = PassThroughView::make(Rect{0, 0, bounds.size.width, bottom});
    rate->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    rate->setHidden(true);
    rateContainer = rate;
    return rate;
}

// For a 390 × 844 screen, top = 844 − 34 − 248 = 562. The panel spans 562–810, the strip spans
// 810–844, and the thumb is at x 175, y 550.
void ExportViewController::makePanel(View& root, const Rect& bounds) {
    const double width = bounds.size.width;
    const double top = bounds.size.height - kBottomStripHeight - kPanelHeight;

    // The thumb is centred horizontally; its flexible side margins keep it centred when the width
    // changes.
    auto thumb = std::make_shared<View>(Rect{(width - 40) / 2, top - kThumbAbovePanel, 40, 5});
    thumb->setBackgroundColor(Color::white(1, 0.8));
    thumb->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                               AutoresizingMask::flexibleTopMargin);
    auto panel = std::make_shared<View>(Rect{0, top, width, kPanelHeight});
    panel->setBackgroundColor(Color::white());
    panel->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
    auto strip = std::make_shared<View>(Rect{0, top + kPanelHeight, width, kBottomStripHeight});
    strip->setBackgroundColor(Color::white());
    strip->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);

    // The panel's children use panel-local y: title at 16, tabs 52–116, chips 128–168, and save
    // 180–232.
    auto title = std::make_shared<Label>(Rect{kSideMargin, 16, width - 2 * kSideMargin, 24});
    title->setText(localized("Export", ""));
    title->setFont(Font::boldSystemFont(20));
    title->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    auto tabsBox = makeRoundedBox({kSideMargin, 52, width - 2 * kSideMargin, 64});
    // Each tab holder takes half the inner width, for example (390 − 32) / 2 = 179 pt.
    const double half = (width - 2 * kSideMargin) / 2;
    auto left = std::make_shared<View>(Rect{0, 0, half, 64});
    left->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleRightMargin);
    auto right = std::make_shared<View>(Rect{half, 0, half, 64});
    right->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleLeftMargin);
    tabsBox->addSubview(left);
    tabsBox->addSubview(right);
    auto chipsBox = makeRoundedBox({kSideMargin, 128, width - 2 * kSideMargin, 40});
    auto chips = std::make_shared<StackView>(Rect{0, 0, width - 2 * kSideMargin, 40});
    chips->setDistribution(StackViewDistribution::fillEqually);
    chips->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    chipsBox->addSubview(chips);
    auto save = Button::make(ButtonType::custom);
    save->setFrame({kSideMargin, 180, width - 2 * kSideMargin, 52});
    save->setTitle(localized("Save", ""));
    save->setTitleColor(Color::white());
    save->setBackgroundColor(Color::black());
    save->setCornerRadius(8);
    save->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    // The overlay spans 52–232, covering tabs, chips and save together. It is added last so it
    // lies above them while progress is shown.
    auto overlay = std::make_shared<View>(Rect{kSideMargin, 52, width - 2 * kSideMargin, 180});
    overlay->setBackgroundColor(Color::white(1, 0.95));
    overlay->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    auto progress = std::make_shared<Label>(Rect{0, 70, width - 2 * kSideMargin, 40});
    progress->setFont(Font::boldSystemFont(32));
    progress->setTextAlignment(TextAlignment::center);
    progress->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    overlay->addSubview(progress);
    for (const auto& part :
         std::initializer_list<std::shared_ptr<View>>{title, tabsBox, chipsBox, save, overlay})
        panel->addSubview(part);

    root.addSubview(thumb);
    root.addSubview(panel);
    root.addSubview(strip);
    // These outlets are weak, so the views stay alive only through root, which loadView hands to
    // setView.
    container = panel;
    bottomView = strip;
    dragThumb = thumb;
    tabContainer = tabsBox;
    leftTabContainer = left;
    rightTabContainer = right;
    stackView = chips;
    stackViewContainer = chipsBox;
    saveButton = save;
    renderingView = overlay;
    renderingLabelView = progress;
}

void ExportViewController::viewDidLoad() {
    // Needed as the target for addTarget and as the source of the weak reference the gesture
    // closures capture.
    auto self = std::static_pointer_cast<ExportViewController>(shared_from_this());
    if (auto box = tabContainer.lock()) {
        box->setCornerRadius(8);
        box->setClipsToBounds(true);
    }
    makeTabs();
    // This precondition needs makeTabs to have filled tabs first. setSelected runs directly here,
    // without selectTab, and showVideoDurations builds the matching chips.
    tabs.front()->setSelected(true);
    showVideoDurations();
    if (auto box = stackViewContainer.lock()) {
        box->setCornerRadius(8);
        box->setClipsToBounds(true);
    }
    if (auto thumb = dragThumb.lock())
        thumb->setCornerRadius(2.5);
    if (auto overlay = renderingView.lock()) {
        overlay->setCornerRadius(8);
        // The overlay starts invisible and lets touches pass through to the controls beneath it.
        overlay->setAlpha(0);
        overlay->setUserInteractionEnabled(false);
    }
    if (auto save = saveButton.lock())
        save->addTarget(self, &ExportViewController::onSave, ControlEvent::touchUpInside);
    // The recognizers belong to views the controller owns through its root view, so a strong
    // capture would keep the controller alive through its own views.
    std::weak_ptr<ExportViewController> weak = self;
    if (auto panel = container.lock()) {
        panel->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& r) {
            if (auto sheet = weak.lock())
                sheet->onPan(r);
        }));
    }
    if (auto blur = blurView.lock()) {
        blur->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& r) {
            if (auto sheet = weak.lock())
                sheet->onBackgroundTap(r);
        }));
    }
}

// makeTabs runs from viewDidLoad, so cropModel must be set before the view loads for its
// live-wallpaper flag to apply.
void ExportViewController::makeTabs() {
    auto self = std::static_pointer_cast<ExportViewController>(shared_from_this());
    const std::pair<const char*, const char*> specs[] = {{"icon-export-video", "Video"},
                                                         {"icon-export-livephoto", "Live Wallpaper"}};
    // holders[i] matches specs[i]: the Video tab goes left and Live Wallpaper goes right.
    const std::shared_ptr<View> holders[] = {leftTabContainer.lock(), rightTabContainer.lock()};
    for (int i = 0; i < 2; ++i) {
        auto tab = ExportViewButton::loadFromNib();
        if (auto icon = tab->iconView.lock())
            icon->setImage(ImageAssets::named(specs[i].first));
        if (auto label = tab->labelView.lock())
            label->setText(localized(specs[i].second, ""));
        holders[i]->addSubview(tab);
        tabs.push_back(tab);
        // The tab is pinned to all four edges of its holder, so it always fills its half of the
        // tab box.
        tab->setTranslatesAutoresizingMaskIntoConstraints(false);
        LayoutConstraint::activate(
            LayoutConstraint::constraintsWithVisualFormat("H:|[v]|", {}, {}, {{"v", tab.get()}}));
        LayoutConstraint::activate(
            LayoutConstraint::constraintsWithVisualFormat("V:|[v]|", {}, {}, {{"v", tab.get()}}));
        tab->addTarget(self, &ExportViewController::onTab, ControlEvent::touchUpInside);
    }
    // Without a cropModel both tabs are allowed. The disallowed tab stays tappable so that onTab
    // can explain why it is unavailable.
    if (cropModel && !cropModel->liveWallpaper) {
        tabs[1]->isAllowed = false;
        tabs[1]->setAlpha(0.3);
    }
}

// The panel's bounds can change on each layout pass, so the mask for the top-only 13-pt corners is
// rebuilt here every time.
void ExportViewController::viewDidLayoutSubviews() {
    if (auto panel = container.lock())
        panel->setMaskPath(BezierPath::roundedRect(panel->bounds(),
                                                   BezierPath::topLeft | BezierPath::topRight, Size{13, 13}));
}

// A missing minimum counts as 0 and a missing maximum as no upper limit. For example, min 8 and
// max 15 allow 10 and 15 but not 5 or 20.
bool ExportViewController::isDurationAllowed(int seconds) const {
    if (!cropModel)
        return true;
    return seconds >= cropModel->minDuration.value_or(0) &&
           (!cropModel->maxDuration || seconds <= *cropModel->maxDuration);
}

// The tag carries the duration index that exportFormat turns back into seconds.
std::shared_ptr<ExportViewLabelButton> ExportViewController::makeChip(const std::string& title, int tag) {
    auto chip = ExportViewLabelButton::loadFromNib();
    if (auto label = chip->labelView.lock())
        label->setText(title);
    chip->setTag(tag);
    if (auto chips = stackView.lock())
        chips->addArrangedSubview(chip);
    return chip;
}

// Old chips are removed by walking a copy, so the loop does not read a list the removals may
// change.
void ExportViewController::showVideoDurations() {
    auto chips = stackView.lock();
    if (!chips)
        return;
    for (const auto& chip : std::vector<std::shared_ptr<View>>(chips->arrangedSubviews()))
        chip->removeFromSuperview();
    auto self = std::static_pointer_cast<ExportViewController>(shared_from_this());
    std::shared_ptr<ExportViewLabelButton> firstAllowed;
    // Tags 1–4 give 5, 10, 15 and 20 s. The first allowed chip is selected; with min 8 that is the
    // 10-s chip. If none is allowed, none is selected.
    for (int tag = 1; tag <= 4; ++tag) {
        auto chip = makeChip(std::to_string(5 * tag) + " sec", tag);
        chip->addTarget(self, &ExportViewController::onDurationBtn, ControlEvent::touchUpInside);
        if (!isDurationAllowed(5 * tag)) {
            chip->isAllowed = false;
            chip->setAlpha(0.3);
        } else if (!firstAllowed) {
            firstAllowed = chip;
        }
    }
    if (firstAllowed)
        firstAllowed->setSelected(true);
}

// Live wallpaper has a single fixed 5-s chip with tag 0. It gets no action target, so tapping it
// does nothing.
void ExportViewController::showLiveWallpaper() {
    auto chips = stackView.lock();
    if (!chips)
        return;
    for (const auto& chip : std::vector<std::shared_ptr<View>>(chips->arrangedSubviews()))
        chip->removeFromSuperview();
    makeChip("5 sec", 0)->setSelected(true);
}

// Choosing the Video tab again rebuilds the chips, which resets the duration to the first allowed
// one.
void ExportViewController::selectTab(ExportViewButton& tab) {
    for (const auto& each : tabs)
        each->setSelected(each.get() == &tab);
    if (&tab == tabs[0].get())
        showVideoDurations();
    else if (&tab == tabs[1].get())
        showLiveWallpaper();
}

// Only ExportViewLabelButton subviews take part. Exactly the given chip ends up selected.
void ExportViewController::selectDuration(ExportViewLabelButton& chip) {
    if (auto chips = stackView.lock()) {
        for (const auto& view : chips->arrangedSubviews()) {
            if (auto each = std::dynamic_pointer_cast<ExportViewLabelButton>(view))
                each->setSelected(each.get() == &chip);
        }
    }
}

// Any state other than a selected Video tab yields the live-wallpaper format.
ExportFormat ExportViewController::exportFormat() const {
    if (!tabs.empty() && tabs[0]->isSelected()) {
        int tag = 0;
        if (auto chips = stackView.lock()) {
            for (const auto& view : chips->arrangedSubviews()) {
                auto chip = std::dynamic_pointer_cast<ExportViewLabelButton>(view);
                if (chip && chip->isSelected()) {
                    tag = chip->tag();
                    break;
                }
            }
        }
        // The tag maps to seconds as 5 × tag, for example tag 3 → 15 s. If no chip is selected,
        // tag stays 0 and the result is 5 s.
        return ExportFormat::video(tag == 0 ? 5.0f : 5.0f * float(tag));
    }
    return ExportFormat::liveWallpaper();
}

void ExportViewController::onTab(Control& sender) {
    // This static_cast relies on the fact that onTab is registered only on ExportViewButton tabs
    // in makeTabs.
    auto& tab = static_cast<ExportViewButton&>(sender);
    if (!tab.isAllowed) {
        showUnavailable(localized("Live wallpaper is not available for this template", ""), true);
        return;
    }
    selectTab(tab);
}

void ExportViewController::onDurationBtn(Control& sender) {
    // onDurationBtn is registered only on the chips built in showVideoDurations, so the sender is
    // always an ExportViewLabelButton.
    auto& chip = static_cast<ExportViewLabelButton&>(sender);
    if (!chip.isAllowed) {
        showUnavailable(localized("Duration is not available for this template", ""), false);
        return;
    }
    selectDuration(chip);
}

// localizedOK picks either the localized "OK" title or the literal "OK" for the single cancel
// action. The alert is presented from the sheet itself.
void ExportViewController::showUnavailable(const std::string& message, bool localizedOK) {
    auto alert = AlertController::make(localized("Unavailable", ""), message, AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(localizedOK ? localized("OK", "") : "OK", AlertActionStyle::cancel));
    present(alert, true);
}

// The call is forwarded to the virtual save, so a subclass's override takes effect.
void ExportViewController::onSave(Control&) {
    save();
}

// The call is forwarded to the virtual pan, which receives every state of the drag on the panel.
void ExportViewController::onPan(GestureRecognizer& recognizer) {
    pan(recognizer);
}

// A tap anywhere on the blurred backdrop closes the sheet.
void ExportViewController::onBackgroundTap(GestureRecognizer&) {
    close();
}
