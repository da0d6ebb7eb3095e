#pragma once

#include <memory>
#include <optional>

#include "Editor/Menu/MenuScrollViewController.h"
#include "Editor/Menu/MenuSegmentView.h"
#include "Model/Hosts/MenuBar.h"
#include "Model/LayersViewModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"

// The editor screen, which shows and removes the layers strip.
class MenuViewControllerDelegate {
public:
    virtual ~MenuViewControllerDelegate() = default;
    virtual void showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) = 0;
};

// The editor's bottom bar: the Animate / Mix / Adjust segment, the container of the current menu, the
// play/pause toggle, the layers button and the empty-state label; and, while a brush-size slider is open,
// the brush-size preview circle over the editor. It changes no project data: every action is posted on the
// application's centre, and the project controller calls back (selectMenu, setLayersVisible).
//
// Embedding: make() it, set `delegate` to the editor screen (a MenuViewControllerDelegate, usually also an
// EditorPanelHost so the menus can open their panels over it and the preview can read the canvas zoom), add
// it as a child and put its view in the editor's bottom container.
class MenuViewController : public quorbel::ui::ViewController,
                           public MenuBar,
                           public MenuSegmentViewDelegate,
                           public MenuScrollViewControllerDelegate {
public:
    static constexpr double kBarHeight = 150;

    static std::shared_ptr<MenuViewController> make() {
        return std::shared_ptr<MenuViewController>(new MenuViewController());
    }

    // Outlets of the interface resource.
    std::weak_ptr<quorbel::ui::Button> layersButton;
    std::weak_ptr<quorbel::ui::View> bottomContainer;
    std::weak_ptr<quorbel::ui::View> menuSegmentContainer;
    std::weak_ptr<quorbel::ui::Button> playPauseButton;
    std::weak_ptr<quorbel::ui::Label> empyLabelView;

    std::weak_ptr<MenuViewControllerDelegate> delegate;
    std::shared_ptr<MenuSegmentView> menuSegment;
    std::shared_ptr<MenuScrollViewController> currentMenu;
    std::shared_ptr<quorbel::ui::View> brushPreview;
    std::shared_ptr<quorbel::ui::LayoutConstraint> brushPreviewWidth;
    std::shared_ptr<quorbel::ui::LayoutConstraint> brushPreviewHeight;
    Menu selectedMenu = Menu::animate;
    bool visibleLayers = false;
    // k of the brush-preview rule is 300 on a pad, 200 on a phone.
    bool isPad;

    void loadView() override;
    void viewDidLoad() override;

    void onPlayPayse(quorbel::ui::Button& sender);
    void onLayerButton(quorbel::ui::Button& sender);

    // MenuBar.
    void selectMenu(Menu menu, bool animated) override;
    void setLayersVisible(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) override;
    std::optional<Menu> currentMenuKind() const override;
    Menu selectedMenuKind() const override { return selectedMenu; }
    void setCurrentMenuModel(const std::shared_ptr<MenuViewModel>& model) override;
    void updateCurrentMenuButtons(const std::shared_ptr<MenuViewModel>& model) override;
    void setMenuSegmentContainerHidden(bool hidden) override;
    void setBottomContainerHidden(bool hidden) override;
    void setEmpyLabelViewHidden(bool hidden) override;

    // MenuSegmentViewDelegate.
    void menuSegmentDidSelect(int index) override;

    // MenuScrollViewControllerDelegate.
    void showBrushPreview() override;
    void updateBrushPreview() override;
    void hideBrushPreview() override;

protected:
    MenuViewController();

private:
    void makeTopRow();
    void makeBottomArea();
    std::shared_ptr<quorbel::ui::View> editorView() const;
    std::shared_ptr<quorbel::ui::View> canvasContainer() const;
};
