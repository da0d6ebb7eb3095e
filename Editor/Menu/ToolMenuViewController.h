#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Editor/Menu/BlendingViewController.h"
#include "Editor/Menu/MenuScrollViewController.h"
#include "Editor/Menu/SliderViewController.h"
#include "Editor/Menu/ToolMenuItem.h"
#include "Model/MenuViewModel.h"

// The mechanics the Animate, Mix and Adjust menus share: a row built from the subclass's item table,
// buttons found again by their caption, `updateButtons`, the tap dispatch (nothing without a model), the
// exclusive mode pair, the value slider and blending picker opened over the editor, and the change and
// commit notifications with the menu's model.
class ToolMenuViewController : public MenuScrollViewController,
                               public SliderViewControllerDelegate,
                               public BlendingViewControllerDelegate {
public:
    // Held strongly; set by the project controller, which then calls updateButtons with it.
    std::shared_ptr<MenuViewModel> model;
    // True from the opening of a brush-size slider until the next tap on any button.
    bool isSliderBrushSize = false;
    // Each item's key and localised caption, in table order; filled when the view loads.
    std::vector<std::pair<std::string, std::string>> labels;

    // Shows the options: modes as selected states, values as numbers, the blending index as a name.
    virtual void updateButtons(const std::shared_ptr<MenuViewModel>& viewModel);

    std::vector<MenuButtonDescriptor> buttons() const override;
    void onButtonTap(MenuButton& sender) override;
    void viewDidLoad() override;

    void sliderValueChanged(SliderViewController& slider) override;
    void sliderDidFinish(SliderViewController& slider, bool changed) override;
    void blendingValueChanged(BlendingViewController& picker) override;
    void blendingDidFinish(BlendingViewController& picker, bool changed) override;

    // The item table, in row order.
    virtual const std::vector<ToolMenuItem>& items() const = 0;

protected:
    ToolMenuViewController() = default;

    // Notification names the subclass posts with.
    virtual const char* valueChangeName() const = 0;
    virtual const char* valueCommitName() const = 0;
    virtual const char* clearName() const { return nullptr; }

    // The button of an item: the first of the row whose caption equals the item's caption.
    std::shared_ptr<MenuButton> buttonForItem(const std::string& key) const;

private:
    std::optional<std::string> captionOf(const std::string& key) const;
    const ToolMenuItem* itemWithCaption(const std::string& caption) const;
    void selectMode(const ToolMenuItem& item);
    void openSlider(const ToolMenuItem& item, const std::shared_ptr<MenuButton>& sender);
    void openBlending(const ToolMenuItem& item, const std::shared_ptr<MenuButton>& sender);
    void post(const char* name) const;
};
