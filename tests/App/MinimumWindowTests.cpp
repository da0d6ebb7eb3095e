// The app in a window shrunk below the smallest size it allows: the window stops at that size, and there
// every screen keeps its controls apart and the editor keeps a canvas worth painting on. Snapshots of each
// screen go to the test output.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <typeinfo>

#include "App/AppLayerImageSources.h"
#include "AppRunSupport.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Layers/LayersMenuViewController.h"
#include "Editor/Menu/MenuSegmentView.h"
#include "Editor/Menu/MenuViewController.h"
#include "HomeProjects/About/AboutViewController.h"
#include "HomeProjects/HomeProjectHeader.h"
#include "HomeProjects/HomeProjectSourceView.h"
#include "ImageSources/CropSegmentView.h"
#include "Model/ProjectController.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/controls/Control.h"
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;
using apptest::findButton;

namespace {

using apptest::findView;

// The controls drawn under `root`: not hidden, not transparent, not empty.
void collectControls(const std::shared_ptr<ui::View>& view,
                     std::vector<std::shared_ptr<ui::Control>>& found) {
    // A hidden or nearly transparent view ends the walk here, so none of its subviews are
    // collected either, even visible ones. An alpha under 0.01 counts as not drawn.
    if (view->isHidden() || view->alpha() < 0.01)
        return;
    // Only controls with a positive width and height are kept, but the walk still descends into a
    // zero-sized control, so its children can be collected.
    if (auto control = std::dynamic_pointer_cast<ui::Control>(view);
        control && control->bounds().size.width > 0 && control->bounds().size.height > 0)
        found.push_back(control);
    for (const auto& child : view->subviews())
        collectControls(child, found);
}

// Builds the failure message from the dynamic type name given by typeid, the normal-state title
// for buttons (empty if there is none) and the frame in window coordinates.
std::string describe(const ui::Control& control, const ui::Rect& frame) {
    std::ostringstream out;
    out << typeid(control).name();
    if (auto button = dynamic_cast<const ui::Button*>(&control))
        out << " \"" << button->title(ui::ControlState::normal).value_or("") << "\"";
    out << " at (" << frame.minX() << ", " << frame.minY() << ", " << frame.width() << " x " << frame.height()
        << ")";
    return out.str();
}

// No two controls drawn under `root` cover part of each other (a control inside another, in the view tree or
// on screen as on a backdrop, is part of it).
void expectControlsApart(const std::shared_ptr<ui::View>& root) {
    std::vector<std::shared_ptr<ui::Control>> controls;
    collectControls(root, controls);
    // Each unordered pair is checked once because j starts past i, so n controls give n*(n-1)/2
    // checks.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const auto& a = *controls[i];
            const auto& b = *controls[j];
            // Nesting in the view tree is allowed, because a control inside another is part of it.
            if (a.isDescendant(&b) || b.isDescendant(&a))
                continue;
            // Converting to nullptr puts each control's bounds in window coordinates, so controls
            // from different branches compare in one space.
            const ui::Rect ra = a.convert(a.bounds(), nullptr), rb = b.convert(b.bounds(), nullptr);
            // If the union equals one rect, that rect contains the other, which counts as the
            // inner control sitting on it as on a backdrop. For example, the union of (0,0,100,40)
            // and (10,10,20,20) is the first rect, so the pair is skipped.
            if (ra.unionWith(rb) == ra || ra.unionWith(rb) == rb)
                continue;
            // These are the overlap width and height, zero or negative when the rects are apart.
            // Only overlaps above half a point both ways fail, so touching edges pass: maxX 100.3
            // against minX 100 gives w 0.3 and no failure.
            const double w = std::min(ra.maxX(), rb.maxX()) - std::max(ra.minX(), rb.minX());
            const double h = std::min(ra.maxY(), rb.maxY()) - std::max(ra.minY(), rb.minY());
            EXPECT_FALSE(w > 0.5 && h > 0.5) << describe(a, ra) << " covers " << describe(b, rb);
        }
}

class MinimumWindowTest : public apptest::AppRunTest {
protected:
    MinimumWindowTest() : AppRunTest("minimum-window") {}
};

TEST_F(MinimumWindowTest, EveryScreenKeepsItsControlsApartInTheSmallestWindow) {
    start();
    auto window = delegate->window();
    // Asks for 150 x 250, below the minimum, then polls with a limit of 20 until the window
    // reports kMinimumWindowSize.
    ui::transitionWindowToSize(*window, {150, 250});
    waitFor([&] { return window->bounds().size == ui::kMinimumWindowSize; }, 20);
    // If this assertion fails, the test ends, since every later check is made at this size.
    ASSERT_EQ(window->bounds().size, ui::kMinimumWindowSize) << "a resize below the minimum stops at it";
    // The editor's canvas must be at least half of this height, as checked in editorScreen.
    const double height = window->bounds().size.height;

    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    std::shared_ptr<CropViewController> crop;
    std::shared_ptr<EditorViewController> editor;
    // This is held weakly and locked again by editor-animate to choose a row in the menu.
    std::weak_ptr<LayersAddViewController> addMenu;
    auto editorScreen = [&]() -> std::shared_ptr<ui::View> {
        // The canvas keeps most of the window between the bars.
        auto middle = editor->middleContainer.lock();
        EXPECT_TRUE(middle && middle->frame().size.height >= height / 2);
        return editor->view();
    };
    // Screens open in the order listed, each from the state the one before left. crop, editor and
    // addMenu are filled by earlier entries and read by later ones, so reordering or removing an
    // entry breaks the ones after it.
    struct Screen {
        const char* name;
        std::function<std::shared_ptr<ui::View>()> open; // reaches the screen by touches; its view
    };
    const Screen screens[] = {
        {"browser", [&] { return browser->view(); }},
        {"about",
         [&]() -> std::shared_ptr<ui::View> {
             std::shared_ptr<HomeProjectHeader> header;
             // If no header turns up, the null return makes the loop's ASSERT fail under this
             // screen's name.
             waitFor([&] { return (header = findView<HomeProjectHeader>(browser->view())) != nullptr; });
             if (!header)
                 return nullptr;
             tap(header->aboutButton());
             auto about = presented<AboutViewController>();
             return about ? about->view() : nullptr;
         }},
        {"sources",
         [&] {
             // A touch right of the about panel closes it.
             window->sendTouches({{1, ui::TouchPhase::began, {ui::kMinimumWindowSize.width - 4, 200}}});
             window->sendTouches({{1, ui::TouchPhase::ended, {ui::kMinimumWindowSize.width - 4, 200}}});
             // Waits until nothing is presented before tapping new, so the tap reaches the browser
             // and not the closing panel.
             waitFor([&] { return !root->presentedViewController(); });
             tap(browser->newView.lock());
             // The browser's view is checked here, because the source panel is found through the
             // browser.
             return sourcePanel(*browser) && animationsEnd() ? browser->view() : nullptr;
         }},
        {"crop",
         [&]() -> std::shared_ptr<ui::View> {
             auto panel = sourcePanel(*browser);
             if (!panel)
                 return nullptr;
             // The fourth tile of the source panel leads to the crop screen that is checked below.
             tap(panel->tiles()[3]);
             crop = presented<CropViewController>();
             return crop && animationsEnd() ? crop->view() : nullptr;
         }},
        {"crop-templates",
         [&] {
             // The same crop view is checked again after its segment switches to templates.
             tap(crop->cropSegment->templatesButton.lock());
             return animationsEnd() ? crop->view() : nullptr;
         }},
        {"editor-blank",
         [&]() -> std::shared_ptr<ui::View> {
             tap(findButton(crop->view(), "Done"));
             // The editor kept here is shared by every later screen.
             editor = openedEditor();
             return editor && animationsEnd() ? editorScreen() : nullptr;
         }},
        {"add-layer-menu",
         [&]() -> std::shared_ptr<ui::View> {
             // The add menu is opened from the layers strip, and its own view is what gets
             // checked.
             tap(editor->layersMenu->addButtonContainer.lock());
             auto menu = presented<LayersAddViewController>();
             addMenu = menu;
             return menu && animationsEnd() ? menu->view() : nullptr;
         }},
        {"editor-animate",
         [&]() -> std::shared_ptr<ui::View> {
             // A layer from a library photo, so that the menus show.
             auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
             // The fixture photo is placed in a folder under the test home, and the app's photo
             // library is pointed at that folder with its authorization file beside it. An empty
             // path ends this screen with null.
             const auto folder = home.path() / "picked";
             const auto photo = photos::testing::photoInFolder(folder, "DSCN0010.jpg", "photo.jpg");
             if (!sources || photo.empty())
                 return nullptr;
             sources->photoLibrary = photos::PhotoLibrary::make(
                 {.folder = folder, .authorizationFile = home.path() / "picked-auth"});
             // Choosing Photos in the add menu is expected to present the image picker.
             chooseRow(addMenu.lock(), "Photos");
             auto picker = presented<photos::ImagePickerController>();
             if (!picker || !picker->pick(photo))
                 return nullptr;
             // The picked layer selected, with its tool menu and the tool on the canvas.
             const bool added = waitFor([&] {
                 // The wait is for three conditions together: a selected layer, nothing presented,
                 // and a canvas host running the displace edit controller.
                 auto host = editor->canvasHost();
                 return root->projectController->selectedLayer && !topPresented() && host &&
                        host->editControllerKind() == EditControllerKind::displace;
             });
             return added && animationsEnd() ? editorScreen() : nullptr;
         }},
        {"editor-mix",
         [&] {
             // The snapshot waits until the menu bar reports the mix kind.
             tap(editor->menu->menuSegment->mixButton.lock());
             waitFor([&] { return editor->menu->currentMenuKind() == MenuBar::Menu::mix; });
             return animationsEnd() ? editorScreen() : nullptr;
         }},
        {"editor-adjust",
         [&] {
             // As with mix, the snapshot waits until the menu bar reports the adjustment kind.
             tap(editor->menu->menuSegment->adjustButton.lock());
             waitFor([&] { return editor->menu->currentMenuKind() == MenuBar::Menu::adjustment; });
             return animationsEnd() ? editorScreen() : nullptr;
         }},
        {"editor-layers",
         [&] {
             // The strip goes a turn after the button changes.
             const bool wasVisible = editor->menu->visibleLayers;
             // The wait needs both the flag flipped from wasVisible and the strip's having a
             // parent to match the new state, since the strip follows a turn later.
             tap(editor->menu->layersButton.lock());
             const bool toggled = waitFor([&] {
                 const bool stripShown = editor->layersMenu && editor->layersMenu->parent();
                 return editor->menu->visibleLayers != wasVisible && stripShown == !wasVisible;
             });
             return toggled && animationsEnd() ? editorScreen() : nullptr;
         }},
        {"export",
         [&]() -> std::shared_ptr<ui::View> {
             // The export sheet's view, not the editor's, is checked.
             tap(findButton(editor->view(), "Export"));
             auto sheet = presented<ExportViewController>();
             return sheet && animationsEnd() ? sheet->view() : nullptr;
         }},
    };
    for (const auto& screen : screens) {
        // Every failure inside this iteration carries the screen's name.
        SCOPED_TRACE(screen.name);
        auto view = screen.open();
        ASSERT_TRUE(view) << "the screen did not open";
        // Layout is forced so frames are current before they are measured.
        window->layoutIfNeeded();
        expectControlsApart(view);
        // Each snapshot file is named after its screen, for example crop.png.
        snapshot(std::string(screen.name) + ".png");
        // Overlap failures are nonfatal and let the loop go on, but a fatal failure stops it,
        // since every later screen depends on the ones before.
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
