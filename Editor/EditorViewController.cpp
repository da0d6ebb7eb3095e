/*
 * Builds the project editor's screen in code and routes its actions. loadView lays out a top bar,
 * a middle container for the canvas controller, a bottom container for the menu bar and a centred
 * spinner; viewDidLoad then embeds the menu bar and subscribes to the save and undo-disabled
 * notifications. Undo, redo, exit and save go out as notifications on the application centre, and
 * close waits for didSaveProject before handing the editor to its delegate and sliding it away.
 * Sheets over the editor pause the canvas, and their close callbacks resume it. Containers and
 * buttons are reached through weak pointers, so every use locks them first.
 */
#include "Editor/EditorViewController.h"

#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Layers/LayerMemoryGuard.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Editor/SaveFailureNoticeView.h"
#include "Model/AppNotification.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/Hosts/MenuBar.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/MemoryFootprint.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;
using namespace quorbel::ui;
using foundation::localized;

namespace {

// The middle container starts at this y, the save failure banner 8 points lower, and the buttons
// fill the bar's lowest 44 points (row = 88 − 44 = 44).
constexpr double kTopBarHeight = 88;
constexpr double kSlideOutDuration = 0.4;
constexpr double kNoticeMargin = 8;
// Used for both fading the banner in and fading it out.
constexpr double kNoticeFadeDuration = 0.25;

// One factory shared by every editor, kept in a function-local static; while it is empty,
// openTutorials presents no sheet.
EditorViewController::TutorialsFactory& tutorialsFactory() {
    static EditorViewController::TutorialsFactory factory;
    return factory;
}

// All bar buttons share the system style and a white, bold 15-point title; the autoresizing mask
// decides how each one follows changes in the bar's width.
std::shared_ptr<Button> makeBarButton(const std::string& title, const Rect& frame, unsigned autoresizing) {
    auto button = Button::make(ButtonType::system);
    button->setFrame(frame);
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->titleLabel()->setFont(Font::boldSystemFont(15));
    button->setAutoresizingMask(autoresizing);
    return button;
}

} // namespace

// By default the memory rule reads the platform's physical footprint; a test can swap usedMemory
// for its own reader.
EditorViewController::EditorViewController() : usedMemory(&foundation::physicalMemoryFootprint) {}

// Drops the observers that viewDidLoad registered on the same centre.
EditorViewController::~EditorViewController() {
    AppNotification::center()->removeObserver(this);
}

// The constructor is protected, so this uses new directly; std::make_shared cannot reach a
// protected constructor.
std::shared_ptr<EditorViewController> EditorViewController::make() {
    return std::shared_ptr<EditorViewController>(new EditorViewController());
}

void EditorViewController::setTutorialsFactory(TutorialsFactory factory) {
    tutorialsFactory() = std::move(factory);
}

void EditorViewController::loadView() {
    const Rect bounds = Screen::main().bounds();
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::rgba(0.11, 0.11, 0.12, 1));
    auto top = makeTopBar(bounds);
    const double bottomHeight = MenuViewController::kBarHeight;
    // The middle takes whatever height is left between the bars: on an 844-point screen it is 844
    // − 88 − kBarHeight tall, and it stretches with the root.
    auto middle = std::make_shared<View>(
        Rect{0, kTopBarHeight, bounds.size.width, bounds.size.height - kTopBarHeight - bottomHeight});
    middle->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    auto bottom =
        std::make_shared<View>(Rect{0, bounds.size.height - bottomHeight, bounds.size.width, bottomHeight});
    bottom->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::large);
    spinner->setCenter({bounds.size.width / 2, bounds.size.height / 2});
    spinner->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin |
                                 AutoresizingMask::flexibleRightMargin | AutoresizingMask::flexibleTopMargin |
                                 AutoresizingMask::flexibleBottomMargin);
    // Adding the top bar after middle and bottom draws it over them, and the spinner is added last
    // so it stays on top.
    root->addSubview(middle);
    root->addSubview(bottom);
    root->addSubview(top);
    root->addSubview(spinner);
    setView(root);
    middleContainer = middle;
    bottomContainer = bottom;
    activityIndicator = spinner;
}

// Starting frames for a 390-point bar: close at x 8, undo at 143, redo at 203, "?" at 258, export
// at 306. Undo and redo are positioned by the constraints below instead.
std::shared_ptr<View> EditorViewController::makeTopBar(const Rect& bounds) {
    const double width = bounds.size.width;
    auto top = std::make_shared<View>(Rect{0, 0, width, kTopBarHeight});
    top->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    const double row = kTopBarHeight - 44;
    auto closeButton = makeBarButton(localized("Close", ""), {8, row, 64, 44}, AutoresizingMask::none);
    auto undo = makeBarButton("↶", {width / 2 - 52, row, 44, 44},
                              AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin);
    auto redo = makeBarButton("↷", {width / 2 + 8, row, 44, 44},
                              AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin);
    auto help = makeBarButton("?", {width - 132, row, 44, 44}, AutoresizingMask::flexibleLeftMargin);
    auto exportButton = makeBarButton(localized("Export", ""), {width - 84, row, 76, 44},
                                      AutoresizingMask::flexibleLeftMargin);
    // shared_from_this needs the controller to be owned by a shared_ptr, as make() ensures.
    auto self = std::static_pointer_cast<EditorViewController>(shared_from_this());
    closeButton->addTarget(self, &EditorViewController::onClose, ControlEvent::touchUpInside);
    exportButton->addTarget(self, &EditorViewController::onExport, ControlEvent::touchUpInside);
    help->addTarget(self, &EditorViewController::onTutorials, ControlEvent::touchUpInside);
    undo->addTarget(self, &EditorViewController::onUndo, ControlEvent::touchUpInside);
    redo->addTarget(self, &EditorViewController::onRedo, ControlEvent::touchUpInside);
    for (const auto& button : {closeButton, undo, redo, help, exportButton})
        top->addSubview(button);
    // Undo and redo sit about the middle when the bar has room; on a narrow bar they move aside for "?".
    for (const auto& button : {undo, redo}) {
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->topAnchor().constraintEqualTo(top->topAnchor(), row)->setActive(true);
        button->widthAnchor().constraintEqualToConstant(44)->setActive(true);
        button->heightAnchor().constraintEqualToConstant(44)->setActive(true);
    }
    // With 44-point buttons and a 16-point gap, the pair spans centre − 52 to centre + 52, which
    // matches the starting frames. This constraint has only high priority, so on a narrow bar the
    // required limits against close and "?" win.
    auto centred = undo->trailingAnchor().constraintEqualTo(top->centerXAnchor(), -8);
    centred->setPriority(LayoutPriorityDefaultHigh);
    centred->setActive(true);
    redo->leadingAnchor().constraintEqualTo(undo->trailingAnchor(), 16)->setActive(true);
    // Keeps undo at least 4 points past the close button; the next line keeps redo at least 4
    // points before "?".
    undo->leadingAnchor().constraintGreaterThanOrEqualTo(closeButton->trailingAnchor(), 4)->setActive(true);
    redo->trailingAnchor().constraintLessThanOrEqualTo(help->leadingAnchor(), -4)->setActive(true);
    topContainer = top;
    undoButton = undo;
    redoButton = redo;
    return top;
}

// Follows the container order: willMove, addChild, the child's view added filling `into` and
// resizing with it, then didMove.
void EditorViewController::embed(const std::shared_ptr<ViewController>& child,
                                 const std::shared_ptr<View>& into) {
    auto self = shared_from_this();
    child->willMove(self);
    addChild(child);
    child->view()->setFrame(into->bounds());
    child->view()->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    into->addSubview(child->view());
    child->didMove(self);
}

void EditorViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<EditorViewController>(shared_from_this());
    menu = MenuViewController::make();
    menu->delegate = self;
    embed(menu, bottomContainer.lock());
    auto center = AppNotification::center();
    // The explicit member-pointer type chooses the Notification overload of didSaveProject, since
    // the bare name is ambiguous between the two overloads.
    void (EditorViewController::*onSaved)(const foundation::Notification&) =
        &EditorViewController::didSaveProject;
    center->addObserver(self, onSaved, AppNotification::Model::didSaveProject);
    center->addObserver(self, &EditorViewController::undoDisabled, AppNotification::Model::undoDisabled);
    // Undo and redo start dimmed; later alphas arrive through the EditorScreen setters.
    setUndoButtonAlpha(0.3);
    setRedoButtonAlpha(0.3);
    ignoreLayerMemoryWarning = false;
}

// Needs loadView's middle container. The size is set before embed, which asks for the child's
// view.
void EditorViewController::setupCanvas(double width, double height) {
    canvas = CanvasViewController::make();
    canvas->canvasSize = Size{width, height};
    embed(canvas, middleContainer.lock());
}

// The host's flag changes first, then the engine canvas's flag if one exists yet; before
// setupCanvas there is nothing to pause.
void EditorViewController::pause() {
    if (!canvas)
        return;
    canvas->isPaused = true;
    if (canvas->canvas)
        canvas->canvas->setIsPaused(true);
}

void EditorViewController::resume() {
    if (!canvas)
        return;
    canvas->isPaused = false;
    if (canvas->canvas)
        canvas->canvas->setIsPaused(false);
}

void EditorViewController::onClose(Control&) {
    close();
}

void EditorViewController::onExport(Control&) {
    exportProject();
}

void EditorViewController::onTutorials(Control&) {
    openTutorials();
}

// The editor never touches the project itself; the project controller answers this notification.
void EditorViewController::onUndo(Control&) {
    AppNotification::center()->post(AppNotification::UI::editorUndo);
}

void EditorViewController::onRedo(Control&) {
    AppNotification::center()->post(AppNotification::UI::editorRedo);
}

void EditorViewController::close() {
    // Every ended stroke reaches the project before it judges and saves its edits: a paused canvas draws
    // no frame a stroke could still wait for.
    if (canvas)
        canvas->finishEndedStrokes();
    pause();
    auto center = AppNotification::center();
    // willExit is posted before saveProject.
    center->post(AppNotification::Model::willExit);
    center->post(AppNotification::Model::saveProject);
    if (auto spinner = activityIndicator.lock())
        spinner->startAnimating();
    // Edits stay blocked until didSaveProject, or until returnToEditing turns interaction back on.
    view()->setUserInteractionEnabled(false);
}

void EditorViewController::didSaveProject(const foundation::Notification&) {
    didSaveProject();
}

// Ends the close begun in close(): the spinner stops and the canvas is paused again. The delegate
// then closes the project, and the view slides away with interaction still disabled.
void EditorViewController::didSaveProject() {
    if (auto spinner = activityIndicator.lock())
        spinner->stopAnimating();
    pause();
    if (auto owner = delegate.lock())
        owner->closeProject(*this);
    slideOut();
}

// The view is moved down by its height plus 100, so an 844-point view ends 944 points lower. The
// completion holds only a weak pointer, and it skips detaching when the editor is gone or already
// has no parent. Otherwise it detaches in the container order willMove, remove view,
// removeFromParent, didMove.
void EditorViewController::slideOut() {
    auto root = view();
    std::weak_ptr<EditorViewController> weak =
        std::static_pointer_cast<EditorViewController>(shared_from_this());
    View::animate(
        kSlideOutDuration, 0, AnimationOptions{},
        [root] { root->setTransform(AffineTransform::translation(0, root->bounds().size.height + 100)); },
        [weak](bool) {
            auto editor = weak.lock();
            if (!editor || !editor->parent())
                return;
            editor->willMove(nullptr);
            editor->view()->removeFromSuperview();
            editor->removeFromParent();
            editor->didMove(nullptr);
        });
}

// Reverses close's spinner and interaction lock and resumes the canvas, for a save that did not
// end in closing.
void EditorViewController::returnToEditing() {
    if (auto spinner = activityIndicator.lock())
        spinner->stopAnimating();
    view()->setUserInteractionEnabled(true);
    resume();
}

// The banner is created on first use and kept afterwards. It is placed just above the bottom
// container, so the top bar and the spinner, added later, draw over it. Each call updates the
// message, recomputes the size and fades in from whatever alpha the banner has now.
void EditorViewController::showSaveFailureNotice(const std::string& message) {
    auto root = view();
    if (!saveFailureNotice) {
        saveFailureNotice = std::make_shared<SaveFailureNoticeView>();
        saveFailureNotice->setAlpha(0);
        saveFailureNotice->setHidden(true);
        if (auto bottom = bottomContainer.lock())
            root->insertSubviewAbove(saveFailureNotice, bottom);
        else
            root->addSubview(saveFailureNotice);
    }
    saveFailureNotice->setMessage(message);
    layoutSaveFailureNotice();
    saveFailureNotice->setHidden(false);
    auto notice = saveFailureNotice;
    View::animate(kNoticeFadeDuration, [notice] { notice->setAlpha(1); });
}

// Does nothing when there is no banner or it is already hidden. The completion's alpha check lets
// a show that starts during the fade keep the banner visible.
void EditorViewController::hideSaveFailureNotice() {
    if (!saveFailureNotice || saveFailureNotice->isHidden())
        return;
    auto notice = saveFailureNotice;
    View::animate(
        kNoticeFadeDuration, [notice] { notice->setAlpha(0); },
        [notice](bool) {
            if (notice->alpha() == 0) // not shown again meanwhile
                notice->setHidden(true);
        });
}

// On a 390-point screen the banner is 374 wide, placed at (8, 96), and as tall as
// heightForWidth(374) says. It runs on every layout pass, so its size follows rotation.
void EditorViewController::layoutSaveFailureNotice() {
    if (!saveFailureNotice)
        return;
    const double width = view()->bounds().size.width - 2 * kNoticeMargin;
    saveFailureNotice->setFrame(
        {kNoticeMargin, kTopBarHeight + kNoticeMargin, width, saveFailureNotice->heightForWidth(width)});
}

// Returns false when the view is not loaded or not in a window.
bool EditorViewController::hasTouchesDown() const {
    auto root = viewIfLoaded();
    auto* window = root ? root->window() : nullptr;
    return window && window->touchDispatcher().hasTouchesDown();
}

void EditorViewController::endTouches() {
    // Cancelled touches end every gesture as lifted ones do: the canvas ends and hands over its stroke.
    auto root = viewIfLoaded();
    if (auto* window = root ? root->window() : nullptr)
        window->touchDispatcher().cancelAllTouches(foundation::toSeconds(foundation::RunLoop::main().now()));
}

// Hides both buttons instead of dimming them; nothing in this controller shows them again.
void EditorViewController::undoDisabled(const foundation::Notification&) {
    if (auto undo = undoButton.lock())
        undo->setHidden(true);
    if (auto redo = redoButton.lock())
        redo->setHidden(true);
}

// The canvas stays paused until the sheet calls exportViewControllerDidClose, and the sheet
// receives the editor's crop model.
void EditorViewController::exportProject() {
    pause();
    auto sheet = ExportViewController::make();
    sheet->delegate = std::static_pointer_cast<EditorViewController>(shared_from_this());
    sheet->cropModel = model.cropModel;
    present(sheet, true);
}

void EditorViewController::exportViewControllerDidClose() {
    resume();
}

void EditorViewController::openTutorials() {
    pause();
    const auto& factory = tutorialsFactory();
    // The factory gets the shared tutorials web view and this editor, which then receives
    // tutorialsDidClose; a sheet is presented only if one is made.
    auto sheet = factory ? factory(tutorialsWebView,
                                   std::static_pointer_cast<EditorViewController>(shared_from_this()))
                         : nullptr;
    if (sheet)
        present(sheet, true);
}

void EditorViewController::tutorialsDidClose() {
    resume();
}

// Accepts the downloaded image and ignores it.
void EditorViewController::tutorialsDidDownloadImage(const std::shared_ptr<const graphics::Image>&) {}

// Hiding detaches the panel but keeps it. Showing needs a view model and builds a new panel every
// time. The previous panel, possibly null, goes to embed along with the menu's layers button and
// the canvas host view, and the new panel then replaces it.
void EditorViewController::showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) {
    if (!visible) {
        if (layersMenu)
            LayersMenuViewController::detach(layersMenu); // kept: refreshes reach it while hidden
        return;
    }
    if (!viewModel)
        return;
    auto panel = LayersMenuViewController::make();
    panel->viewModel = viewModel;
    std::shared_ptr<View> layersButton = menu ? menu->layersButton.lock() : nullptr;
    LayersMenuViewController::embed(panel, shared_from_this(), layersMenu, layersButton, canvasHostView());
    layersMenu = panel;
}

// Resizes the banner, and marks the layers panel for layout only if its view has been loaded.
void EditorViewController::viewWillLayoutSubviews() {
    layoutSaveFailureNotice();
    if (layersMenu) {
        if (auto panelView = layersMenu->viewIfLoaded())
            panelView->setNeedsLayout();
    }
}

// Nothing happens without a reader or a reading. Whole MiB are taken by integer division:
// 850,000,000 bytes is 810 MiB, which is at least 801, so it is stored as a float and the alert
// shows. 839,000,000 bytes is 800 MiB and is ignored.
void EditorViewController::didReceiveMemoryWarning() {
    const auto footprint = usedMemory ? usedMemory() : std::nullopt;
    if (!footprint)
        return;
    const std::uint64_t mebibytes = *footprint / (1024 * 1024);
    if (mebibytes < kMemoryWarningMiB)
        return;
    (void)foundation::UserDefaults::standard()->set(kMemoryWarningUsedMemoryKey, float(mebibytes));
    auto alert = AlertController::make(localized("Memory Warning!", ""),
                                       localized("The app is running low on memory and will become unstable. "
                                                 "Please, delete a layer or you may "
                                                 "not be able to save your project.",
                                                 ""),
                                       AlertControllerStyle::alert);
    alert->addAction(AlertAction::make("OK", AlertActionStyle::cancel));
    present(alert, true);
}

// Null when there is no canvas yet or when it is not a CanvasHost.
std::shared_ptr<CanvasHost> EditorViewController::canvasHost() const {
    return std::dynamic_pointer_cast<CanvasHost>(canvas);
}

// Returns the kept panel even while it is detached.
std::shared_ptr<LayersPanel> EditorViewController::layersPanel() const {
    return layersMenu;
}

std::shared_ptr<MenuBar> EditorViewController::menuBar() const {
    return menu;
}

void EditorViewController::setUndoButtonAlpha(double alpha) {
    if (auto undo = undoButton.lock())
        undo->setAlpha(alpha);
}

void EditorViewController::setRedoButtonAlpha(double alpha) {
    if (auto redo = redoButton.lock())
        redo->setAlpha(alpha);
}

void EditorViewController::presentAlert(const std::shared_ptr<AlertController>& alert, bool animated) {
    present(alert, animated);
}

// Both accessors return null before setupCanvas; canvasContainer also returns null once its weak
// pointer has expired.
std::shared_ptr<View> EditorViewController::canvasHostView() const {
    return canvas ? canvas->viewIfLoaded() : nullptr;
}

std::shared_ptr<View> EditorViewController::canvasContainer() const {
    return canvas ? canvas->canvasContainer.lock() : nullptr;
}
