#pragma once

#include <memory>

#include "Editor/Menu/MenuButton.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

// A pop-up panel whose visible part (`viewToAnchor`) stands centred on a MenuButton, its lower end on the
// bottom of the button's circle. The two anchoring constraints are installed once per anchor (layout passes
// run at every drag step, so re-activating them each pass would pile up duplicates).
class AnchorableViewController : public quorbel::ui::ViewController {
public:
    std::weak_ptr<MenuButton> anchorButton;
    std::shared_ptr<quorbel::ui::View> viewToAnchor;

    void viewWillLayoutSubviews() override;

    // The constraints currently pinning the panel (empty before the first layout or without an anchor).
    const std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>>& anchoringConstraints() const {
        return anchoring_;
    }

protected:
    AnchorableViewController() = default;
    // Removes the panel from its parent; true the first time only.
    bool detachFromParent();

private:
    std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>> anchoring_;
    const MenuButton* anchoredTo_ = nullptr;
    const quorbel::ui::View* anchoredView_ = nullptr;
};
