#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Editor/Menu/MenuButton.h"
#include "Editor/Menu/MenuButtonDescriptor.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/scroll/ScrollView.h"

// The menu bar, which shows the brush-size preview while a menu's brush-size slider is open.
class MenuScrollViewControllerDelegate {
public:
    virtual ~MenuScrollViewControllerDelegate() = default;
    virtual void showBrushPreview() = 0;
    virtual void updateBrushPreview() = 0;
    virtual void hideBrushPreview() = 0;
};

// Base of the Animate, Mix and Adjust menus: one horizontally scrolling row of MenuButtons built from the
// subclass's descriptors, 12 points apart, centred while narrower than the view; every tap goes to
// onButtonTap.
class MenuScrollViewController : public quorbel::ui::ViewController {
public:
    // Lets a drag that starts on a button scroll the row (and cancel the button's tap).
    class ScrollView : public quorbel::ui::ScrollView {
    public:
        bool touchesShouldCancel(quorbel::ui::View* view) override;
    };

    static constexpr double kButtonGap = 12;

    // The editor screen that hosts the menu's pop-up panels.
    std::weak_ptr<quorbel::ui::ViewController> editorViewController;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<quorbel::ui::View> contentView;
    std::vector<std::shared_ptr<MenuButton>> menuButtons;
    std::weak_ptr<MenuScrollViewControllerDelegate> delegate;

    // One descriptor per button, in row order.
    virtual std::vector<MenuButtonDescriptor> buttons() const { return {}; }
    virtual void reloadButtons();
    virtual void onButtonTap(MenuButton& sender);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Left and right inset that centre content of width `contentWidth` in `scrollWidth`; 0 when it does
    // not fit.
    static double centringInset(double scrollWidth, double contentWidth);

protected:
    MenuScrollViewController() = default;

    // The first button of the row whose caption is exactly `caption`, or nullptr.
    std::shared_ptr<MenuButton> buttonWithCaption(const std::string& caption) const;
    // Adds `panel` as a child of the editor covering its view, standing on `anchor`. False (nothing
    // shown) when the editor is gone.
    bool presentPanel(const std::shared_ptr<class AnchorableViewController>& panel,
                      const std::shared_ptr<MenuButton>& anchor);
};
