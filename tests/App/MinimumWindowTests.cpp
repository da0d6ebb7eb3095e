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
    if (view->isHidden() || view->alpha() < 0.01)
        return;
    if (auto control = std::dynamic_pointer_cast<ui::Control>(view);
        control && control->bounds().size.width > 0 && control->bounds().size.height > 0)
        found.push_back(control);
    for (const auto& child : view->subviews())
        collectControls(child, found);
}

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
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const auto& a = *controls[i];
            const auto& b = *controls[j];
            if (a.isDescendant(&b) || b.isDescendant(&a))
                continue;
            const ui::Rect ra = a.convert(a.bounds(), nullptr), rb = b.convert(b.bounds(), nullptr);
            if (ra.unionWith(rb) == ra || ra.unionWith(rb) == rb)
                continue;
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
    ui::transitionWindowToSize(*window, {150, 250});
    settle(0.5);
    ASSERT_EQ(window->bounds().size, ui::kMinimumWindowSize) << "a resize below the minimum stops at it";
    const double height = window->bounds().size.height;

    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    std::shared_ptr<CropViewController> crop;
    std::shared_ptr<EditorViewController> editor;
    std::weak_ptr<LayersAddViewController> addMenu;
    auto editorScreen = [&]() -> std::shared_ptr<ui::View> {
        // The canvas keeps most of the window between the bars.
        EXPECT_GE(editor->middleContainer.lock()->frame().size.height, height / 2);
        return editor->view();
    };
    struct Screen {
        const char* name;
        std::function<std::shared_ptr<ui::View>()> open; // reaches the screen by touches; its view
    };
    const Screen screens[] = {
        {"browser", [&] { return browser->view(); }},
        {"about",
         [&]() -> std::shared_ptr<ui::View> {
             tap(findView<HomeProjectHeader>(browser->view())->aboutButton());
             auto about = presented<AboutViewController>();
             return about ? about->view() : nullptr;
         }},
        {"sources",
         [&] {
             // A touch right of the about panel closes it.
             window->sendTouches({{1, ui::TouchPhase::began, {ui::kMinimumWindowSize.width - 4, 200}}});
             window->sendTouches({{1, ui::TouchPhase::ended, {ui::kMinimumWindowSize.width - 4, 200}}});
             waitFor([&] { return !root->presentedViewController(); });
             tap(browser->newView.lock());
             settle(0.5);
             return browser->view();
         }},
        {"crop",
         [&]() -> std::shared_ptr<ui::View> {
             tap(browser->sourceView.lock()->tiles()[3]);
             crop = presented<CropViewController>();
             settle(1);
             return crop ? crop->view() : nullptr;
         }},
        {"crop-templates",
         [&] {
             tap(crop->cropSegment->templatesButton.lock());
             return crop->view();
         }},
        {"editor-blank",
         [&]() -> std::shared_ptr<ui::View> {
             tap(findButton(crop->view(), "Done"));
             waitFor([&] { return child<EditorViewController>() != nullptr; });
             settle(2);
             editor = child<EditorViewController>();
             return editor ? editorScreen() : nullptr;
         }},
        {"add-layer-menu",
         [&]() -> std::shared_ptr<ui::View> {
             tap(editor->layersMenu->addButtonContainer.lock());
             auto menu = presented<LayersAddViewController>();
             addMenu = menu;
             return menu ? menu->view() : nullptr;
         }},
        {"editor-animate",
         [&]() -> std::shared_ptr<ui::View> {
             // A layer from a library photo, so that the menus show.
             auto sources = std::dynamic_pointer_cast<AppLayerImageSources>(LayerImageSources::shared());
             const auto folder = home.path() / "picked";
             const auto photo = photos::testing::photoInFolder(folder, "DSCN0010.jpg", "photo.jpg");
             if (!sources || photo.empty())
                 return nullptr;
             sources->photoLibrary = photos::PhotoLibrary::make(
                 {.folder = folder, .authorizationFile = home.path() / "picked-auth"});
             chooseRow(addMenu.lock(), "Photos");
             auto picker = presented<photos::ImagePickerController>();
             if (!picker || !picker->pick(photo))
                 return nullptr;
             waitFor([&] { return root->projectController->selectedLayer && !topPresented(); });
             settle(2);
             return editorScreen();
         }},
        {"editor-mix",
         [&] {
             tap(editor->menu->menuSegment->mixButton.lock());
             return editorScreen();
         }},
        {"editor-adjust",
         [&] {
             tap(editor->menu->menuSegment->adjustButton.lock());
             return editorScreen();
         }},
        {"editor-layers",
         [&] {
             tap(editor->menu->layersButton.lock());
             settle(1);
             return editorScreen();
         }},
        {"export",
         [&]() -> std::shared_ptr<ui::View> {
             tap(findButton(editor->view(), "Export"));
             auto sheet = presented<ExportViewController>();
             settle(0.5);
             return sheet ? sheet->view() : nullptr;
         }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        auto view = screen.open();
        ASSERT_TRUE(view) << "the screen did not open";
        window->layoutIfNeeded();
        expectControlsApart(view);
        snapshot(std::string(screen.name) + ".png");
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
