#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class LayersViewModel;
class MenuViewModel;

// What the project controller and its commands need of the editor's bottom menu bar
// (MenuViewController). Main thread only.
class MenuBar {
public:
    // The bar's menus, by segment.
    enum class Menu : int {
        animate = 0,    // displacement brush and animation speed
        mix = 1,        // mask brush
        adjustment = 2, // colour adjustments, opacity and blending
    };
    static std::optional<Menu> menuFromRaw(std::int64_t raw) {
        return raw >= 0 && raw <= 2 ? std::optional<Menu>(static_cast<Menu>(raw)) : std::nullopt;
    }

    virtual ~MenuBar() = default;

    // Embeds the Animate, Mix or Adjust menu as the current menu and moves the segment selector to it.
    virtual void selectMenu(Menu menu, bool animated) = 0;
    // Shows the layers panel built on `viewModel` (true) or removes it (false), as a main-queue task.
    virtual void setLayersVisible(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) = 0;
    // The kind of the embedded menu (the class of `currentMenu`); none when no menu is embedded.
    virtual std::optional<Menu> currentMenuKind() const = 0;
    // The menu whose segment is selected (`selectedMenu`); it decides the edit tool.
    virtual Menu selectedMenuKind() const = 0;
    // The embedded menu's `model`; nothing without a current menu.
    virtual void setCurrentMenuModel(const std::shared_ptr<MenuViewModel>& model) = 0;
    // The embedded menu's updateButtons with `model`; nothing without a current menu.
    virtual void updateCurrentMenuButtons(const std::shared_ptr<MenuViewModel>& model) = 0;

    // The hidden flags of `menuSegmentContainer`, `bottomContainer` and `empyLabelView` (the placeholder
    // shown when no layer can be edited).
    virtual void setMenuSegmentContainerHidden(bool hidden) = 0;
    virtual void setBottomContainerHidden(bool hidden) = 0;
    virtual void setEmpyLabelViewHidden(bool hidden) = 0;
};
